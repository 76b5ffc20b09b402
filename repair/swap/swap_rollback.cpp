/*
 * Gathers what became of each pair in one swap_rollback, which the closing call reads to decide
 * whether the journal may go.
 */
#include "repair/swap/swap_rollback.h"

#include "repair/formats/text_buffer.h"
#include "repair/swap/swap_states.h"
#include "screen/screen.h"

namespace repair {

void rollback_pair(swap_rollback& rollback, const journal_entry& entry, int made) {
    // Noted before any rename back, so the directory is still in the list when this pair gets
    // stuck partway.
    note_directory_change(rollback.syncs, entry);
    if (swap_steps_back(entry, made) == 0) return;
    path_buffer reason;
    format_message(reason, "Could not put back \"%s\"", entry.live.text);
    screen::show_message(reason.text, screen::message_show, 0);
    rollback.all_back = false;
}

bool rollback_clears_journal(swap_rollback& rollback, journal_file& journal, const board_paths& board) {
    // Runs even when a pair is stuck, ahead of the test of all_back.
    const bool all_on_disk = sync_changed_directories_or_report(rollback.syncs);
    if (!rollback.all_back || !all_on_disk) return false;
    journal_close(journal);
    if (journal_remove(board)) return true;
    screen::show_message("Could not delete the swap journal.", screen::message_show, 0);
    return false;
}

}  // namespace repair
