#include "repair/run/space_needed.h"

#include "platform/file_services.h"
#include "repair/board/area_walk.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/space_words.h"
#include "repair/journal/swap_journal.h"

namespace repair {
namespace {

path_buffer counted_board;

// The length of the file at `path` where it lies on `device`, else 0.
std::int64_t length_on(const char* path, std::uint64_t device) {
    platform::file_stamp stamp;
    if (platform::file_stamp_of(path, &stamp) != 0 || stamp.device != device) return 0;
    return stamp.size;
}

std::int64_t counted_board_needs(std::uint64_t device) { return repair_space_needed(counted_board.text, device); }

}  // namespace

std::int64_t repair_space_needed(const char* data_dir, std::uint64_t device) {
    path_buffer path;
    join_path(path, {data_dir, "extended.dat"});
    std::int64_t bytes = length_on(path.text, device);
    std::int64_t areas = 0;
    for_each_area_dir(data_dir, [&](const area_entry& entry) {
        bytes += length_on(entry.dir_path.text, device);
        ++areas;
    });
    join_path(path, {data_dir, "."});
    platform::file_stamp folder;
    if (platform::file_stamp_of(path.text, &folder) == 0 && folder.device == device)
        bytes += static_cast<std::int64_t>(journal_header_size + journal_entry_size * static_cast<std::size_t>(areas + 1));
    return bytes;
}

void count_repair_space(const char* data_dir) {
    join_path(counted_board, {data_dir});
    count_space_needed_with(counted_board_needs);
}

}  // namespace repair
