#include "repair/linked_files.h"

#include "platform/file_services.h"
#include "repair/data_files.h"
#include "repair/path_buffer.h"
#include "repair/pstring.h"
#include "repair/records.h"
#include "repair/run_failure.h"
#include "repair/run_state.h"
#include "screen/screen.h"

namespace repair {
namespace {

// The check names this many linked files and counts the rest, so that its
// findings still fit the message area.
constexpr std::int32_t linked_files_named = 2;

// Calls `found(path, kind)` for EXTENDED.DAT and then for each area's .DIR,
// in FBASES order, that is a symbolic link or has further names. The .DIR's
// path is the one the scan opens.
template <typename Found>
void visit_linked_files(const run_state& run, Found&& found) {
    path_buffer path;
    join_path(path, {run.data_dir, "extended.dat"});
    int kind = platform::link_kind_of(path.text);
    if (kind == platform::link_symbolic || kind == platform::link_hard) found(path.text, kind);

    path_buffer fbases_path;
    join_path(fbases_path, {run.data_dir, "FBASES.DAT"});
    platform::stream* fbases = open_or_fail(fbases_path.text, "rb", platform::deny_none);
    // A partial record at the end does not count, as in the scan.
    const auto areas = static_cast<std::uint32_t>(file_length(fbases, fbases_path.text)) / area_record_size;
    area_record area;
    for (std::uint32_t i = 0; i < areas; ++i) {
        read_or_fail(fbases, area.bytes, area_record_size, fbases_path.text);
        pstring_to_c(area.bytes + dir_name_offset, dir_name_width);
        const char* directory = run.data_dir;
        if (has_area_dir(area)) {
            pstring_to_c(area.bytes + area_dir_offset, area_dir_width);
            directory = reinterpret_cast<const char*>(area.bytes + area_dir_offset);
        }
        join_path(path, {directory, reinterpret_cast<const char*>(area.bytes + dir_name_offset), ".DIR"});
        kind = platform::link_kind_of(path.text);
        if (kind == platform::link_symbolic || kind == platform::link_hard) found(path.text, kind);
    }
    close_or_fail(fbases, fbases_path.text);
}

}  // namespace

void refuse_linked_files(const run_state& run) {
    visit_linked_files(run, [](const char* path, int kind) {
        path_buffer line;
        if (kind == platform::link_symbolic) {
            format_message(line, "\"%s\" is a symbolic link.", path);
            screen::show_message(line.text, screen::message_show, 0);
            end_before_replacing("Replacing it would part the link from its file: make it a plain file.");
        }
        format_message(line, "\"%s\" has other names (hard links).", path);
        screen::show_message(line.text, screen::message_show, 0);
        end_before_replacing("Replacing it would leave its other names on the old blocks: give it one name.");
    });
}

std::int32_t show_linked_files(const run_state& run) {
    std::int32_t count = 0;
    visit_linked_files(run, [&count](const char* path, int kind) {
        if (++count > linked_files_named) return;
        path_buffer line;
        format_message(line, kind == platform::link_symbolic ? "Refused, a symbolic link: \"%s\""
                                                             : "Refused, hard links: \"%s\"",
                       path);
        screen::show_message(line.text, screen::message_show, 0);
    });
    if (count > linked_files_named) {
        path_buffer line;
        format_message(line, "Linked files, which a repair refuses: %li", static_cast<long>(count));
        screen::show_message(line.text, screen::message_show, 0);
    }
    return count;
}

}  // namespace repair
