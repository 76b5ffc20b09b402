#include "repair/undo_run.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "repair/area_dir_path.h"
#include "repair/data_files.h"
#include "repair/path_buffer.h"
#include "repair/run_failure.h"
#include "repair/run_state.h"
#include "repair/swap_journal.h"
#include "repair/swap_steps.h"
#include "repair/undo_check.h"
#include "repair/undo_swap.h"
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

platform::file_stamp stamp_if_there(const path_buffer& path) {
    platform::file_stamp stamp;
    if (platform::file_access(path.text, platform::access_exists) != 0) return stamp;
    if (platform::file_stamp_of(path.text, &stamp) != 0) fail_reading(path.text);
    return stamp;
}

pair_stamps stamp_pair(const path_buffer& live, const path_buffer& backup) {
    return {stamp_if_there(live), stamp_if_there(backup)};
}

void take_stamps(const run_state& run, board_stamps& stamps) {
    path_buffer fbases, live, backup;
    join_path(fbases, {run.data_dir, "FBASES.DAT"});
    platform::stream* file = open_or_fail(fbases.text, "rb", platform::deny_none);
    stamp_or_fail(file, stamps.fbases, fbases.text);
    close_or_fail(file, fbases.text);
    join_path(live, {run.data_dir, "extended.dat"});
    join_path(backup, {run.data_dir, "extended.old"});
    stamps.extended = stamp_pair(live, backup);
    for_each_area_dir(run.data_dir, [&stamps](const path_buffer& dir_path) {
        stamps.areas.push_back(stamp_pair(dir_path, beside_dir(dir_path, ".OLD")));
    });
}

// Refuses the undo, with nothing written, unless the assessment allows it.
void refuse_unless_possible(const undo_assessment& assessment) {
    path_buffer line;
    switch (assessment.verdict) {
        case undo_verdict::possible: return;
        case undo_verdict::nothing_to_undo:
            screen::show_message(nothing_to_undo_text,
                                 screen::message_show, 0);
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
        journal_append(journal, entry);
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
    journal_append(journal, entry);
}

[[noreturn]] void fail_changed(const char* path) {
    path_buffer reason;
    format_message(reason, "Changed during the run: \"%s\"", path);
    end_before_replacing(reason.text);
}

// The draft: EXTENDED.DAT's pair first, then every area's in FBASES order.
void write_journal(run_state& run, const board_stamps& stamps) {
    journal_begin(run.journal, run.data_dir);
    files_seen swapped;
    journal_entry entry;
    join_path(entry.live, {run.data_dir, "extended.dat"});
    join_path(entry.backup, {run.data_dir, "extended.old"});
    join_path(entry.fresh, {run.data_dir, "extended.new"});
    append_pair(run.journal, entry, stamps.extended, false, swapped);
    std::size_t index = 0;
    path_buffer fbases;
    join_path(fbases, {run.data_dir, "FBASES.DAT"});
    for_each_area_dir(run.data_dir, [&](const path_buffer& dir_path) {
        if (index == stamps.areas.size()) fail_changed(fbases.text);
        journal_entry area;
        area.live = dir_path;
        area.backup = beside_dir(dir_path, ".OLD");
        area.fresh = beside_dir(dir_path, ".NEW");
        append_pair(run.journal, area, stamps.areas[index++], true, swapped);
    });
    if (index != stamps.areas.size()) fail_changed(fbases.text);
    journal_sync(run.journal);
}

void read_entry(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (!journal_read(journal, index, entry)) fail_reading(journal.path.text);
}

// As late as it can be known: every file is as the undo found it before it
// read it, and each file that is swapped has one name.
void check_unchanged(run_state& run, const platform::file_stamp& fbases_stamp) {
    path_buffer fbases;
    join_path(fbases, {run.data_dir, "FBASES.DAT"});
    if (stamp_if_there(fbases) != fbases_stamp) fail_changed(fbases.text);
    journal_entry entry;
    for (std::int32_t i = 0; i < run.journal.count; ++i) {
        read_entry(run.journal, i, entry);
        if (stamp_if_there(entry.live_on_disk) != entry.stamp) fail_changed(entry.live.text);
        if (entry.kind != journal_kind::undo_swap) continue;
        if (stamp_if_there(entry.backup) != entry.fresh_stamp) fail_changed(entry.backup.text);
        for (const path_buffer* file : {&entry.live_on_disk, &entry.backup}) {
            if (platform::link_kind_of(file->text) == platform::link_single) continue;
            path_buffer reason;
            format_message(reason, "Linked during the run: \"%s\"", file == &entry.backup ? entry.backup.text : entry.live.text);
            end_before_replacing(reason.text);
        }
    }
}

// The new file's name is the undo's way through: a .NEW or extended.new
// that a killed repair left (no journal needs it) goes first, and its
// deletion reaches the disk before the commit, so that no power cut brings
// it back in the way.
void delete_stray_new_files(journal_file& journal) {
    delete_before_commit(journal, journal_kind::undo_swap, &journal_entry::fresh,
                         [](const journal_entry& entry, std::int32_t) {
                             path_buffer reason;
                             format_message(reason, "Cannot delete \"%s\"", entry.fresh.text);
                             end_before_replacing(reason.text);
                         });
}

void report_not_restored(const journal_entry& entry) {
    path_buffer reason;
    format_message(reason, "Could not put back \"%s\"", entry.live.text);
    screen::show_message(reason.text, screen::message_show, 0);
}

// A rename of pair `failed` failed after `made` of its steps: that pair and
// every one before it go back, newest first, and once all are back and on
// disk the journal goes; else it stays for the next run, which finishes the
// undo forward.
[[noreturn]] void put_back(run_state& run, std::int32_t failed, const journal_entry& failed_entry, int made) {
    path_buffer reason;
    format_message(reason, "Unable to swap \"%s\" with its backup.", failed_entry.live.text);
    screen::show_message(reason.text, screen::message_show, 0);
    bool all_back = true;
    bool all_on_disk = true;
    journal_entry entry = failed_entry;
    for (std::int32_t i = failed; i >= 0; --i) {
        if (i != failed) read_committed_entry(run.journal, i, entry);
        if (entry.kind != journal_kind::undo_swap) continue;
        if (!undo_steps_back(entry, i == failed ? made : undo_steps)) {
            report_not_restored(entry);
            all_back = false;
        }
        if (platform::sync_directory_of(entry.live.text) != 0) all_on_disk = false;
    }
    if (all_back && all_on_disk) {
        journal_close(run.journal);
        if (journal_remove(run.data_dir)) end_before_replacing("The files stand as before the undo.");
        screen::show_message("Could not delete the swap journal.", screen::message_show, 0);
    }
    screen::show_message("The swap journal stays: the next run of VELTRASK finishes the undo.",
                         screen::message_show_and_end, exit_failed);
    platform::end_program(exit_failed);  // not reached: mode 1 ends the program
}

// Swaps every pair; returns how many areas were swapped.
long swap_pairs(run_state& run) {
    long areas = 0;
    journal_entry entry;
    for (std::int32_t i = 0; i < run.journal.count; ++i) {
        read_committed_entry(run.journal, i, entry);
        if (entry.kind != journal_kind::undo_swap) continue;
        const int made = undo_steps_forward(entry, 0);
        if (made != undo_steps) put_back(run, i, entry, made);
        if (i > 0) ++areas;
    }
    return areas;
}

}  // namespace

void undo_last_repair(run_state& run) {
    board_stamps stamps;
    take_stamps(run, stamps);
    refuse_unless_possible(assess_undo(run));
    write_journal(run, stamps);
    screen::show_message("Renaming files...", screen::message_show, 0);
    screen::print_at(1, 4, screen::white, "Old File: ");
    screen::print_at(1, 5, screen::white, "New File: ");
    check_unchanged(run, stamps.fbases);
    // From the first delete on, the run goes to its end, as a repair's swap.
    platform::hold_interrupts();
    stop_if_interrupted();
    delete_stray_new_files(run.journal);
    journal_commit(run.journal, run.data_dir);
    const long areas = swap_pairs(run);
    finish_swap(run.journal, run.data_dir, journal_kind::undo_swap);
    screen::show_message("", screen::message_clear, 0);
    path_buffer line;
    format_message(line, "The last repair was undone: %li %s and EXTENDED.DAT put back.", areas,
                   areas == 1 ? "area" : "areas");
    screen::show_message(line.text, screen::message_show, 0);
    screen::quit_at_row(exit_completed, static_cast<std::uint8_t>(screen::message_row() + 1));
}

}  // namespace repair
