#include "repair/io/space_words.h"

#include <cstdio>

#include "platform/file_services.h"
#include "repair/io/files_made.h"

namespace repair {
namespace {

space_needed_count space_needed = nullptr;

// "41.9 MB", or below a megabyte "36 KB": of a million and a thousand
// bytes, as the disk's own tools give them.
struct size_text {
    char text[24];
    explicit size_text(std::int64_t bytes) {
        const double value = static_cast<double>(bytes);
        if (bytes < 1000000) {
            std::snprintf(text, sizeof text, "%.0f KB", value / 1e3);
        } else {
            std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
        }
    }
};

}  // namespace

void count_space_needed_with(space_needed_count count) { space_needed = count; }

void disk_full_words(const char* path, path_buffer& words) {
    // The file, or where it could not be made, the folder it was to be in.
    path_buffer where;
    join_path(where, {path});
    platform::file_stamp disk;
    if (platform::file_stamp_of(where.text, &disk) != 0) {
        where.text[path_name_offset(path)] = '\0';
        if (where.text[0] == '\0') join_path(where, {"."});
        if (platform::file_stamp_of(where.text, &disk) != 0) return;
    }
    std::int64_t free_now = 0;
    if (platform::free_space_of(where.text, &free_now) != 0) return;
    const std::int64_t had = free_now + bytes_of_files_made(disk.device);
    const std::int64_t needed = space_needed != nullptr ? space_needed(disk.device) : -1;
    if (needed > 0) {
        format_message(words, "The disk is full: the run needs up to %s on it and had %s free.",
                       size_text(needed).text, size_text(had).text);
    } else {
        format_message(words, "The disk is full: the run had %s free on it.", size_text(had).text);
    }
}

}  // namespace repair
