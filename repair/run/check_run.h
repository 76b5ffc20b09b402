// The read-only check: the same locate, version gate and scan as a repair,
// with every file opened read-only under a shared lock and nothing written.
// The scan compares what a repair would write with the live files instead
// (repair/scan/check_findings.h), so the check's figures are the repair's and
// it can tell whether a repair would change anything; then the findings, the
// linked files and the block count are shown and the program ends.
#pragma once

#include "repair/findings/findings_list.h"

namespace repair {

struct run_state;

// Runs the check over the located BBS (board and lines_per_desc set) and
// ends the program: 0 when a repair would change nothing, 1 when it would
// change something; failures end it as in a repair. `listing`: the list of
// findings that follows the screen, if any (repair/findings/findings_list.h).
[[noreturn]] void run_check(run_state& run, list_form listing);

}  // namespace repair
