// The run from start to exit, stage by stage: the screen and the banner,
// locating Renegade's files, the version gate, the board's lock, then either
// the check, or the finishing of an interrupted swap, or the repair (or the
// undo of the last one): what is learnt of the board before anything is
// written, the scan, the swap, and the figures at the end.
#pragma once

#include "repair/run/command_line.h"

namespace repair {

// Never returns: the run ends with exit code 0 after the replacement, or in
// the message area with the failure's exit code.
[[noreturn]] void run(const command_line& arguments);

}  // namespace repair
