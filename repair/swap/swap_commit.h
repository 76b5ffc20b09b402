// The journal's sync and its commit, the repair's swap and the undo's alike:
// the last steps before the first rename, and the run's end where one fails.
#pragma once

#include "repair/journal/swap_journal.h"

namespace repair {

// Writes the draft out to stable storage (journal_sync); a failure ends the
// run as a failed write, nothing replaced.
void sync_swap_draft(journal_file& journal);

// Commits the synced draft (journal_commit). Where that fails the run ends
// with 255, naming the journal: nothing is replaced, and where the journal
// could not be deleted again, it stays for the next run to make the swap.
void commit_swap(journal_file& journal, const board_paths& board);

}  // namespace repair
