// Putting a swap's pairs back after one of its renames failed, newest pair
// first, as the repair's swap (file_replacement.cpp) and the undo's
// (undo_swap.cpp) both do: each pair's steps taken back, every directory
// changed synced, and the journal deleted only once every pair is back and
// on stable storage. Otherwise the journal stays, and the next run finishes
// the swap forward from it. What the run then says, and how it ends, is the
// caller's.
#pragma once

#include "repair/journal/swap_journal.h"
#include "repair/swap/directory_syncs.h"

namespace repair {

struct swap_rollback {
    directory_syncs syncs;  // every pair's directory, to sync once all are back
    bool all_back = true;
};

// Takes the first `made` steps of the entry's pair back; a pair that cannot
// be put back is reported ("Could not put back" its live file) and leaves
// the rollback not all back.
void rollback_pair(swap_rollback& rollback, const journal_entry& entry, int made);

// Once every pair has been taken back: syncs their directories, and where
// every pair is back and on disk, closes and deletes the journal. True when
// it is gone, and the board stands as before the swap; else what failed is
// reported and the journal stays.
bool rollback_clears_journal(swap_rollback& rollback, journal_file& journal, const board_paths& board);

}  // namespace repair
