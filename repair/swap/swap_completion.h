// The end of a swap once its last rename is made, the repair's and the
// undo's alike.
#pragma once

#include "repair/journal/swap_journal.h"

namespace repair {

// The renames are only safe from a power cut once their directories are on
// stable storage: syncs the directory of each entry of `kind`, then deletes
// the journal. The swap itself is complete by now, so a failure here is
// reported and ends the run with 255, but nothing is undone; where a
// directory could not be synced the journal stays.
void complete_swap(journal_file& journal, const board_paths& board, journal_kind kind);

}  // namespace repair
