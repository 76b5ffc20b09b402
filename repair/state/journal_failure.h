// The run's end where a step of the swap journal's draft failed: the journal
// steps return what failed (journal_result), and the stages that take them
// end the run here, as a failed open, read or write of any file does.
#pragma once

#include "repair/journal/swap_journal.h"

namespace repair {

// Returns where `result` is done; else shows "Error opening", "Error
// reading" or "Error writing" the journal with the reason below, and the run
// ends (exit code 5 for an open, 255 otherwise).
void end_run_if_journal_failed(const journal_file& journal, const journal_result& result);

}  // namespace repair
