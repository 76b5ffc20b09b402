// The file replacement: the new files checked, synced and swapped in, with
// backups of the old ones, under the swap journal.
#pragma once

#include "repair/state/run_state.h"

namespace repair {

// Swaps EXTENDED.DAT and every .DIR that got a .NEW in this run, and returns
// once the swap is on disk and its journal gone. All or nothing: every pair
// is checked before the first rename, and a rename that still fails puts
// back the swaps made so far; then the run ends with exit code 255.
void replace_files(run_state& run);

}  // namespace repair
