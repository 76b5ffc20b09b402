/*
 * Closes a swap in a fixed order: the directories of its entries are synced, then the journal is
 * closed, then removed.
 */
#include "repair/swap/swap_completion.h"

#include "repair/io/exit_codes.h"
#include "repair/swap/directory_syncs.h"
#include "repair/swap/swap_entry_reads.h"
#include "screen/screen.h"

namespace repair {

void complete_swap(journal_file& journal, const board_paths& board, journal_kind kind) {
    directory_syncs syncs;
    for_each_swap_entry(
        journal, read_committed_entry, [&syncs](const journal_entry& entry, std::int32_t) { note_directory_change(syncs, entry); },
        kind);
    // The journal has to outlast this sync: were it removed first, a power cut could lose renames
    // with nothing left to finish them from.
    if (!sync_changed_directories_or_report(syncs)) {
        // This mode ends the run, so the journal is not removed below.
        screen::show_message("The files were replaced, but a power cut could still undo it.",
                             screen::message_show_and_end, exit_failed);
    }
    journal_close(journal);
    if (!journal_remove(board)) {
        screen::show_message("The files were replaced, but the swap journal could not be deleted for good.",
                             screen::message_show_and_end, exit_failed);
    }
}

}  // namespace repair
