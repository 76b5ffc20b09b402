// The draft of the swap journal as the repair's scan writes it:
// EXTENDED.DAT's entry first, then each .DIR the scan read, once, however
// many area records name it.
#pragma once

#include "repair/formats/text_buffer.h"
#include "repair/journal/run_state.h"
#include "repair/journal/swap_journal.h"

namespace repair {

// Creates the draft (run.journal) with its first entry: EXTENDED.DAT,
// swapped before any area, with `extended_new_path` as its new file.
void begin_journal(run_state& run, const path_buffer& extended_new_path);

}  // namespace repair
