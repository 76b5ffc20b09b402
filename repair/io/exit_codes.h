// Every exit code the program ends with, as --help and the manual page list
// them. The one code not here is the console's: Ctrl+C or a termination
// that comes before the run notes interrupts itself ends the program, once
// the terminal is restored, with 128 plus the signal's number
// (platform/console/terminal_display.cpp, below repair/).
#pragma once

namespace repair {

// Repair, undo or an interrupted swap completed; the check found nothing; --help or --version printed.
inline constexpr int exit_completed = 0;
// The check found what a repair would change, or a linked file or a .DIR that a repair would refuse.
inline constexpr int exit_would_change = 1;
// A file or the list's scratch file would not open, or another VELTRASK holds the board.
inline constexpr int exit_open_failed = 5;
// Any other failure, a list without the check, or --help or --version text that could not be written.
inline constexpr int exit_failed = 255;

}  // namespace repair
