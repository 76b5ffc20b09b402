// Finishing a swap that an interrupted run left behind.
//
// Renames are the only commit points of a swap, so each pair's files show
// how far it got (repair/swap/swap_states.h): for a repair's pair, live and
// new there (not begun), backup and new there (half done), or backup and
// live there with the new file gone (done). A journal in the data directory
// means a run died between committing its journal and deleting it; the next
// run brings every pair forward to done, never back, since the journal is
// only committed once every new file is on stable storage.
#pragma once

#include "repair/formats/board_paths.h"

namespace repair {

// True when the data directory holds a journal of an interrupted swap.
bool interrupted_swap_exists(const board_paths& board);

// Finishes the journal's swap, deletes the journal, says so and ends the run
// with exit code 0. A journal that cannot be read, or that names a pair in
// none of the three states, ends the run with 255 before anything is
// touched; a rename that fails ends it with 255 and the journal stays, for
// the next run. Finishing survives being killed: the journal goes last.
[[noreturn]] void finish_interrupted_swap(const board_paths& board);

}  // namespace repair
