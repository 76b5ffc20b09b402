// The area scan: every area of FBASES.DAT in file order; for each non-empty
// .DIR a .NEW beside it with the referenced description blocks copied,
// cleaned, to extended.new and renumbered from 0 across all areas. Only
// extended.new and the .NEW files are written; EXTENDED.DAT and every .DIR
// are only read.
#pragma once

#include "repair/journal/run_state.h"

namespace repair {

// Works on the run state's open data files and counters; writes the draft of
// the swap journal (run.journal), EXTENDED.DAT first and then every .DIR it
// read, and leaves it open for the replacement.
void scan_areas(run_state& run);

}  // namespace repair
