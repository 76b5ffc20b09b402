#include "repair/swap/undo_swap.h"

#include "repair/formats/text_buffer.h"
#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"
#include "repair/journal/swap_journal.h"
#include "repair/swap/stale_file_deletes.h"
#include "repair/swap/swap_commit.h"
#include "repair/swap/swap_completion.h"
#include "repair/swap/swap_entry_reads.h"
#include "repair/swap/swap_rollback.h"
#include "repair/swap/swap_rows.h"
#include "repair/swap/undo_pair.h"
#include "screen/screen.h"

namespace repair {
namespace {

[[noreturn]] void fail_changed(const char* path) { end_before_replacing("Changed during the run: \"%s\"", path); }

// As late as it can be known: every file is as the undo found it before it
// read it, and each file that is swapped has one name.
void check_unchanged(run_state& run, const platform::file_stamp& fbases_stamp) {
    const path_buffer& fbases = run.board.fbases;
    if (stamp_if_there(fbases) != fbases_stamp) fail_changed(fbases.text);
    for_each_entry(run.journal, read_draft_entry, [](const journal_entry& entry, std::int32_t) {
        if (stamp_if_there(entry.live_on_disk) != entry.stamp) fail_changed(entry.live.text);
        if (entry.kind != journal_kind::undo_swap) return;
        if (stamp_if_there(entry.backup) != entry.fresh_stamp) fail_changed(entry.backup.text);
        if (platform::link_kind_of(entry.live_on_disk.text) != platform::link_single)
            end_before_replacing("Linked during the run: \"%s\"", entry.live.text);
        if (platform::link_kind_of(entry.backup.text) != platform::link_single)
            end_before_replacing("Linked during the run: \"%s\"", entry.backup.text);
    });
}

// A rename of pair `failed` failed after `made` of its steps: that pair and
// every one before it go back, newest first, and once all are back and on
// disk the journal goes; else it stays for the next run, which finishes the
// undo forward.
[[noreturn]] void put_back(run_state& run, std::int32_t failed, const journal_entry& failed_entry, int made) {
    path_buffer reason;
    format_message(reason, "Unable to swap \"%s\" with its backup.", failed_entry.live.text);
    screen::show_message(reason.text, screen::message_show, 0);
    swap_rollback rollback;
    rollback_pair(rollback, failed_entry, made);
    if (failed > 0)
        for_each_swap_entry_back_from(
            run.journal, failed - 1, read_committed_entry,
            [&rollback](const journal_entry& entry, std::int32_t) { rollback_pair(rollback, entry, undo_steps); },
            journal_kind::undo_swap);
    if (rollback_clears_journal(rollback, run.journal, run.board))
        end_before_replacing("The files stand as before the undo.");
    screen::show_message("The swap journal stays: the next run of VELTRASK finishes the undo.",
                         screen::message_show_and_end, exit_failed);
    platform::end_program(exit_failed);  // not reached: mode 1 ends the program
}

}  // namespace

long swap_backups_in(run_state& run, const platform::file_stamp& fbases_stamp) {
    screen::show_message("Renaming files...", screen::message_show, 0);
    show_swap_rows();
    check_unchanged(run, fbases_stamp);
    // From the first delete on, the run goes to its end, as a repair's swap.
    platform::hold_interrupts();
    stop_if_interrupted();
    // The new file's name is the undo's way through: a .NEW or extended.new
    // that a killed repair left (no journal needs it) goes first.
    delete_stale_files(run.journal, journal_kind::undo_swap, &journal_entry::fresh, "Cannot delete \"%s\"");
    commit_swap(run.journal, run.board);
    long areas = 0;
    for_each_swap_entry(
        run.journal, read_committed_entry,
        [&](const journal_entry& entry, std::int32_t i) {
            const int made = undo_steps_forward(entry, 0);
            if (made != undo_steps) put_back(run, i, entry, made);
            if (i > 0) ++areas;
        },
        journal_kind::undo_swap);
    complete_swap(run.journal, run.board, journal_kind::undo_swap);
    return areas;
}

}  // namespace repair
