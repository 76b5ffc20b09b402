// The file replacement: the new files swapped in with backups of the old
// ones, then the statistics and the end of the run.
#pragma once

#include "repair/journal/run_state.h"

namespace repair {

// Swaps EXTENDED.DAT and every .DIR that got a .NEW in this run, shows the
// statistics and ends the program with exit code 0. All or nothing: every
// pair is checked before the first rename, and a rename that still fails
// puts back the swaps made so far; then the run ends with exit code 255.
[[noreturn]] void replace_files(run_state& run);

}  // namespace repair
