#include "repair/board/linked_files.h"

#include <string>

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

// Calls `found(path, kind, written, area)` for each linked file, in the
// order EXTENDED.DAT, extended.new, then each area's .DIR and .NEW in
// FBASES order; `written` tells a file that the run writes afresh (opening
// it to write would write through the link into the file it shares), `area`
// the area of a .DIR or .NEW (nullptr for the others). The paths are the
// ones the scan opens.
template <typename Found>
void visit_linked_files(const board_paths& board, Found&& found) {
    int kind = platform::link_kind_of(board.extended.text);
    if (is_linked(kind)) found(board.extended.text, kind, false, nullptr);
    kind = platform::link_kind_of(board.extended_new.text);
    if (is_linked(kind)) found(board.extended_new.text, kind, true, nullptr);

    for_each_area_dir(board, [&found](const area_entry& entry) {
        const int dir_kind = platform::link_kind_of(entry.files.dir.text);
        if (is_linked(dir_kind)) found(entry.files.dir.text, dir_kind, false, &entry);
        const path_buffer& new_path = entry.files.fresh;
        const int new_kind = platform::link_kind_of(new_path.text);
        if (is_linked(new_kind)) found(new_path.text, new_kind, true, &entry);
    });
}

void list_linked_file(findings_list& list, const char* path, int kind, const area_entry* area) {
    finding_line line;
    if (area != nullptr) {
        line.area = area->number;
        line.area_name = area_name_of(area->area);
    }
    line.path = path;
    line.kind = finding_kind::linked;
    std::string detail = "symbolic";
    if (kind == platform::link_hard) detail = "hard, " + std::to_string(platform::link_count_of(path)) + " names";
    line.detail = detail;
    list_finding(list, line);
}

}  // namespace

void refuse_linked_files(const board_paths& board) {
    visit_linked_files(board, [](const char* path, int kind, bool written, const area_entry*) {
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

std::int32_t count_and_show_linked_files(const board_paths& board, findings_list* list) {
    std::int32_t count = 0;
    visit_linked_files(board, [&count, list](const char* path, int kind, bool, const area_entry* area) {
        if (list != nullptr) list_linked_file(*list, path, kind, area);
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
