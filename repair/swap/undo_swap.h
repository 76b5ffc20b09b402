// The undo's swap (repair/run/undo_run.h): every pair of its journal,
// EXTENDED.DAT's and each swapped area's, made in the three steps of
// repair/swap/undo_pair.h, as the repair's swap makes its pairs: after a
// last check that every file is as the undo found it, with the journal
// committed before the first rename, every pair put back when a rename
// fails, and the journal deleted once every directory is on stable storage.
#pragma once

#include "platform/file_services.h"
#include "repair/state/run_state.h"

namespace repair {

// Swaps the backups in from the undo's draft journal (run.journal, open,
// with its undo_swap and check_only entries); FBASES.DAT must still have
// `fbases_stamp`. Returns the areas swapped, EXTENDED.DAT aside. A failure
// ends the run: with nothing replaced before the first rename, with every
// pair put back (or the journal left for the next run) after it.
long swap_backups_in(run_state& run, const platform::file_stamp& fbases_stamp);

}  // namespace repair
