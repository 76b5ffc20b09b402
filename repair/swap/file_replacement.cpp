#include "repair/swap/file_replacement.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/files_made.h"
#include "repair/io/run_ending.h"
#include "repair/journal/swap_journal.h"
#include "repair/swap/directory_syncs.h"
#include "repair/swap/repair_pair.h"
#include "repair/swap/stale_file_deletes.h"
#include "repair/swap/swap_commit.h"
#include "repair/swap/swap_completion.h"
#include "repair/swap/swap_entry_reads.h"
#include "repair/swap/swap_rollback.h"
#include "repair/swap/swap_rows.h"
#include "screen/screen.h"

namespace repair {
namespace {

// The message shown when a rename of the entry's pair fails.
void failure_message_of(const journal_entry& entry, std::int32_t index, path_buffer& message) {
    if (index == 0) {
        join_path(message, {"Unable to rename EXTENDED.DAT!  Aborting!"});
        return;
    }
    // The message names the .NEW file alone, without its directory.
    format_message(message, "Unable to rename %s!  Aborting!", entry.fresh.text + path_name_offset(entry.fresh.text));
}

[[noreturn]] void fail_entry(const journal_entry& entry, std::int32_t index) {
    path_buffer message;
    failure_message_of(entry, index, message);
    screen::show_message(message.text, screen::message_show_and_end, exit_failed);
    platform::end_program(exit_failed);  // not reached: mode 1 ends the program
}

bool same_stamp(const char* path, const platform::file_stamp& expected) {
    platform::file_stamp now;
    return platform::file_stamp_of(path, &now) == 0 && now == expected;
}

// Syncs the files at `paths` all together; a file that is missing or
// cannot be synced ends the run.
void sync_files_or_fail(const std::vector<std::string>& paths) {
    std::vector<const char*> files;
    for (const std::string& path : paths) files.push_back(path.c_str());
    const std::size_t failed = platform::sync_files(files.data(), files.size());
    if (failed == files.size()) return;
    if (platform::file_access(files[failed], platform::access_exists) != 0)
        end_before_replacing("Missing: \"%s\"", files[failed]);
    fail_writing(files[failed]);
}

// Every new file goes to stable storage, with the directory entry that
// names it, and so does the journal's draft: one sync of the data
// directory's file system where it is watched, file by file elsewhere (the
// files together, their waits for the disk overlapping).
void sync_new_files(run_state& run) {
    journal_file& journal = run.journal;
    platform::file_system_watch& watch = run.data_watch;
    directory_syncs syncs;
    std::vector<std::string> unwatched;  // the paths of the new files the watch does not cover
    const auto read = [](journal_file& from, std::int32_t index, journal_entry& entry) {
        stop_if_interrupted();
        read_draft_entry(from, index, entry);
    };
    for_each_swap_entry(journal, read, [&](const journal_entry& entry, std::int32_t) {
        if (watch.handle >= 0 && entry.directory.device == watch.device) return;
        unwatched.emplace_back(entry.fresh.text);
        note_directory_change(syncs, entry, entry.fresh.text);
    });
    sync_files_or_fail(unwatched);
    stop_if_interrupted();
    if (path_buffer failed; !sync_changed_directories(syncs, failed)) fail_writing(failed.text);
    if (watch.handle < 0) {
        sync_swap_draft(journal);
        return;
    }
    // The journal's draft lies in the data directory, on the watched file system.
    if (platform::stream_start_writeback(journal.file) != 0) fail_writing(journal.path.text);
    if (platform::sync_watched_file_system(&watch) != 0) fail_writing(run.board.data_dir.text);
    platform::end_file_system_watch(&watch);
}

// Everything that can be known before the first change, as late as it can
// be known: each live file is there and is the very file the scan read,
// unchanged; each new file is there. An empty .DIR is not swapped, but a
// record added to it meanwhile would point into the old EXTENDED.DAT.
void check_before_swap(journal_file& journal) {
    for_each_entry(journal, read_draft_entry, [](const journal_entry& entry, std::int32_t) {
        if (entry.kind == journal_kind::check_only) {
            if (same_stamp(entry.live_on_disk.text, entry.stamp)) return;
            end_before_replacing("Changed during the run: \"%s\"", entry.live.text);
        }
        platform::file_stamp now;
        const int link_kind = platform::file_stamp_and_link_kind_of(entry.live_on_disk.text, &now);
        if (link_kind < 0) end_before_replacing("Missing: \"%s\"", entry.live.text);
        if (now != entry.stamp) end_before_replacing("Changed during the run: \"%s\"", entry.live.text);
        // A name linked to it since the scan would be parted from it by the swap.
        if (link_kind != platform::link_single)
            end_before_replacing("Linked during the run: \"%s\"", entry.live.text);
        // The new file must be the one this run wrote, as it wrote it.
        if (platform::file_stamp_of(entry.fresh.text, &now) != 0)
            end_before_replacing("Missing: \"%s\"", entry.fresh.text);
        if (now != entry.fresh_stamp) end_before_replacing("Changed during the run: \"%s\"", entry.fresh.text);
    });
}

// Puts the swap pairs before `failed` back as they were, newest first, and
// the failed one too when `made` of its steps were made. Where every pair is
// back and on disk, the journal goes, and so do the new files; where one
// could not be put back, or a directory not written to disk, it stays, and
// the next run finishes the swap forward from it.
void roll_back_swaps(journal_file& journal, std::int32_t failed, int made, const board_paths& board) {
    swap_rollback rollback;
    const std::int32_t last = made > 0 ? failed : failed - 1;
    for_each_swap_entry_back_from(journal, last, read_committed_entry, [&](const journal_entry& entry, std::int32_t i) {
        rollback_pair(rollback, entry, i == failed ? made : repair_steps);
    });
    if (rollback_clears_journal(rollback, journal, board)) {
        discard_files_made();
        return;
    }
    screen::show_message("The swap journal stays: the next run of VELTRASK finishes the swap.",
                         screen::message_show, 0);
}

void swap_all(journal_file& journal, const board_paths& board) {
    bool renamed_any = false;
    const auto read = [&renamed_any, &board](journal_file& from, std::int32_t index, journal_entry& entry) {
        if (try_read_committed_entry(from, index, entry)) return;
        if (renamed_any) fail_reading_committed(from);
        // Nothing renamed yet: the journal goes, and the old set stands.
        path_buffer words;
        journal_failure_words(from, words);
        journal_close(from);
        if (!journal_remove(board)) fail_reading_committed(from);
        discard_files_made();
        fail_reading_because(from.path.text, words.text);
    };
    for_each_swap_entry(journal, read, [&](const journal_entry& entry, std::int32_t i) {
        renamed_any = true;
        const int made = repair_steps_forward(entry, 0);
        if (made == repair_steps) return;
        roll_back_swaps(journal, i, made, board);
        fail_entry(entry, i);
    });
}

}  // namespace

void replace_files(run_state& run) {
    screen::show_message("Renaming files...", screen::message_show, 0);
    show_swap_rows();

    sync_new_files(run);
    check_before_swap(run.journal);
    // From the first delete on, the run goes to its end: a Ctrl+C between two
    // renames would leave the new EXTENDED.DAT beside old .DIR files. One
    // that came before, during the sync too, ends the run now.
    platform::hold_interrupts();
    stop_if_interrupted();
    // Backups of an earlier run go before the journal is committed: one that
    // stays would block its rename, and would leave its pair in no state
    // that a swap passes through; one that a power cut brought back, too.
    delete_stale_files(run.journal, journal_kind::swap, &journal_entry::backup,
                       "Cannot delete the old backup \"%s\"");
    commit_swap(run.journal, run.board);
    swap_all(run.journal, run.board);
    complete_swap(run.journal, run.board, journal_kind::swap);
}

}  // namespace repair
