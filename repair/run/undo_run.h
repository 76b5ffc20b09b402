// The undo of the last repair (--undo): every live file swapped with the
// backup that the last completed repair kept, EXTENDED.DAT with extended.old
// and each .DIR with the .OLD beside it, so that the board is as it was
// before that repair and the repaired files are the backups.
//
// Only when nothing has changed since that repair (repair/run/undo_check.h):
// else the run ends with 255 before it writes anything. Then, as a repair
// does: the stamp of every file taken before it is read and checked again
// just before the first rename, the journal (with undo_swap entries, and
// check_only ones for the .DIR files not swapped) committed before that
// rename, the pairs swapped in journal order (repair/swap/undo_swap.h), put
// back when a rename fails, and the journal deleted once every directory is on
// stable storage. A run that dies in between leaves the journal, and the
// next run finishes the undo forward.
#pragma once

namespace repair {

struct run_state;

// Runs the undo over the located board (board, lines_per_desc and the
// record layout set; the board locked exclusively, no journal left) and
// ends the program: 0 when the backups were put back, 255 when there is
// nothing to undo or the undo is refused or fails.
[[noreturn]] void undo_last_repair(run_state& run);

}  // namespace repair
