#include "repair/board/linked_files.h"

#include "platform/file_services.h"
#include "repair/board/area_walk.h"
#include "repair/formats/records.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/run_ending.h"
#include "screen/screen.h"

namespace repair {
namespace {

// The check names this many linked files and counts the rest, so that its
// findings still fit the message area.
constexpr std::int32_t linked_files_named = 2;

bool is_linked(int kind) { return kind == platform::link_symbolic || kind == platform::link_hard; }

// Calls `found(path, kind, written)` for each linked file, in the order
// EXTENDED.DAT, extended.new, then each area's .DIR and .NEW in FBASES
// order; `written` tells a file that the run writes afresh (opening it to
// write would write through the link into the file it shares). The paths
// are the ones the scan opens.
template <typename Found>
void visit_linked_files(const char* data_dir, Found&& found) {
    path_buffer path;
    join_path(path, {data_dir, "extended.dat"});
    int kind = platform::link_kind_of(path.text);
    if (is_linked(kind)) found(path.text, kind, false);
    join_path(path, {data_dir, "extended.new"});
    kind = platform::link_kind_of(path.text);
    if (is_linked(kind)) found(path.text, kind, true);

    for_each_area_dir(data_dir, [&found](const path_buffer& dir_path) {
        const int dir_kind = platform::link_kind_of(dir_path.text);
        if (is_linked(dir_kind)) found(dir_path.text, dir_kind, false);
        const path_buffer new_path = beside_dir(dir_path, ".NEW");
        const int new_kind = platform::link_kind_of(new_path.text);
        if (is_linked(new_kind)) found(new_path.text, new_kind, true);
    });
}

}  // namespace

void refuse_linked_files(const char* data_dir) {
    visit_linked_files(data_dir, [](const char* path, int kind, bool written) {
        path_buffer line;
        if (written) {
            format_message(line, kind == platform::link_symbolic ? "\"%s\" is a symbolic link."
                                                                 : "\"%s\" has other names (hard links).",
                           path);
            screen::show_message(line.text, screen::message_show, 0);
            end_before_replacing("Writing it afresh would write into the file it links to: delete it first.");
        }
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

std::int32_t show_linked_files(const char* data_dir) {
    std::int32_t count = 0;
    visit_linked_files(data_dir, [&count](const char* path, int kind, bool) {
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
