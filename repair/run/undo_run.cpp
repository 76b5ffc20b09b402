#include "repair/run/undo_run.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "repair/board/area_walk.h"
#include "repair/formats/area_paths.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"
#include "repair/state/journal_failure.h"
#include "repair/state/run_state.h"
#include "repair/journal/swap_journal.h"
#include "repair/run/undo_check.h"
#include "repair/swap/swap_commit.h"
#include "repair/swap/undo_pair.h"
#include "repair/swap/undo_swap.h"
#include "screen/screen.h"

namespace repair {
namespace {

constexpr const char nothing_touched[] = "Nothing was touched.  Aborting...";

// A pair's live file and backup as they were before the undo read them; a
// file that is not there has the stamp of all zeros.
struct pair_stamps {
    platform::file_stamp live;
    platform::file_stamp backup;
};

// What the undo checks again just before its first rename: FBASES.DAT,
// EXTENDED.DAT's pair and each area's, in FBASES order. A few dozen bytes
// an area, so that nothing is written before the board is found unchanged.
struct board_stamps {
    platform::file_stamp fbases;
    pair_stamps extended;
    std::vector<pair_stamps> areas;
};

pair_stamps stamp_pair(const path_buffer& live, const path_buffer& backup) {
    return {stamp_if_there(live), stamp_if_there(backup)};
}

void take_stamps(const run_state& run, board_stamps& stamps) {
    const path_buffer& fbases = run.board.fbases;
    platform::stream* file = open_or_fail(fbases.text, "rb", platform::deny_none);
    stamp_or_fail(file, stamps.fbases, fbases.text);
    close_or_fail(file, fbases.text);
    stamps.extended = stamp_pair(run.board.extended, run.board.extended_old);
    for_each_area_dir(run.board, [&stamps](const area_entry& entry) {
        stamps.areas.push_back(stamp_pair(entry.files.dir, entry.files.backup));
    });
}

// Refuses the undo, with nothing written, unless the assessment allows it.
void refuse_unless_possible(const undo_assessment& assessment) {
    path_buffer line;
    switch (assessment.verdict) {
        case undo_verdict::possible: return;
        case undo_verdict::nothing_to_undo:
            screen::show_message(nothing_to_undo_text, screen::message_show, 0);
            break;
        case undo_verdict::no_backup:
            format_message(line, backup_missing_format, assessment.file.text);
            screen::show_message(line.text, screen::message_show, 0);
            break;
        case undo_verdict::changed:
            screen::show_message("The board has changed since the last repair:", screen::message_show, 0);
            format_message(line, "\"%s\" is not what a repair of its backup makes.", assessment.file.text);
            screen::show_message(line.text, screen::message_show, 0);
            screen::show_message("Undoing the repair would lose that change.", screen::message_show, 0);
            break;
        case undo_verdict::linked_backup:
            format_message(line, platform::link_kind_of(assessment.file.text) == platform::link_symbolic
                                     ? "\"%s\" is a symbolic link."
                                     : "\"%s\" has other names (hard links).",
                           assessment.file.text);
            screen::show_message(line.text, screen::message_show, 0);
            screen::show_message("Putting it back would put a link in the live file's place: give it one plain name.",
                                 screen::message_show, 0);
            break;
    }
    screen::show_message(nothing_touched, screen::message_show_and_end, exit_failed);
    platform::end_program(exit_failed);  // not reached: mode 1 ends the program
}

// Which backups are in the journal already, by file: a .DIR that two area
// records name is swapped once.
using files_seen = std::set<std::pair<std::uint64_t, std::uint64_t>>;

// Appends the pair's entry: a swap of EXTENDED.DAT's pair, and of an area's
// whose .DIR holds something (the check found it to be the repair of its
// .OLD); else a check that the .DIR, empty or missing, stays so, as the
// last repair did not swap it.
void append_pair(journal_file& journal, journal_entry& entry, const pair_stamps& stamps, bool area,
                 files_seen& swapped) {
    entry.stamp = stamps.live;
    entry.live_on_disk = entry.live;
    if (area && stamps.live.size == 0) {
        entry.kind = journal_kind::check_only;
        end_run_if_journal_failed(journal, journal_append(journal, entry));
        return;
    }
    // The check found both there.
    if (!swapped.insert({stamps.backup.device, stamps.backup.inode}).second) return;
    entry.kind = journal_kind::undo_swap;
    entry.fresh_stamp = stamps.backup;
    stamp_directory_of(entry.live, entry.directory);
    disk_spelling_of(entry.live, entry.live_on_disk);
    // Files of two sizes are told apart by their sizes.
    if (stamps.live.size == stamps.backup.size &&
        !find_content_mark(entry.live_on_disk.text, entry.backup.text, entry.mark))
        fail_reading(entry.backup.text);
    end_run_if_journal_failed(journal, journal_append(journal, entry));
}

[[noreturn]] void fail_changed(const char* path) { end_before_replacing("Changed during the run: \"%s\"", path); }

// The draft: EXTENDED.DAT's pair first, then every area's in FBASES order.
void write_journal(run_state& run, const board_stamps& stamps) {
    end_run_if_journal_failed(run.journal, journal_begin(run.journal, run.board));
    files_seen swapped;
    journal_entry entry;
    entry.live = run.board.extended;
    entry.backup = run.board.extended_old;
    entry.fresh = run.board.extended_new;
    append_pair(run.journal, entry, stamps.extended, false, swapped);
    std::size_t index = 0;
    const path_buffer& fbases = run.board.fbases;
    for_each_area_dir(run.board, [&](const area_entry& entry) {
        if (index == stamps.areas.size()) fail_changed(fbases.text);
        journal_entry area;
        area.live = entry.files.dir;
        area.backup = entry.files.backup;
        area.fresh = entry.files.fresh;
        append_pair(run.journal, area, stamps.areas[index++], true, swapped);
    });
    if (index != stamps.areas.size()) fail_changed(fbases.text);
    sync_swap_draft(run.journal);
}

}  // namespace

void undo_last_repair(run_state& run) {
    board_stamps stamps;
    take_stamps(run, stamps);
    refuse_unless_possible(assess_undo(run));
    write_journal(run, stamps);
    const long areas = swap_backups_in(run, stamps.fbases);
    screen::show_message("", screen::message_clear, 0);
    path_buffer line;
    format_message(line, "The last repair was undone: %li %s and EXTENDED.DAT put back.", areas,
                   areas == 1 ? "area" : "areas");
    screen::show_message(line.text, screen::message_show, 0);
    screen::quit_at_row(exit_completed, static_cast<std::uint8_t>(screen::message_row() + 1));
}

}  // namespace repair
