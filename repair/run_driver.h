// The run from start to exit: screen, banner, locating Renegade's files, the
// version gate, the data files, the area scan and the file replacement.
#pragma once

namespace repair {

// Never returns: the run ends with exit code 0 after the replacement, or in
// the message area with the failure's exit code.
[[noreturn]] void run(int argc, char** argv);

}  // namespace repair
