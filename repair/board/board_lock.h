// One run per board. Before it writes anything, a repair (or the finishing
// of an interrupted swap) takes an exclusive lock on the board's data
// directory, and a check a shared one; either is held until the program
// ends, when it goes by itself, however the run ends. A run that cannot
// have it ends at once with exit code 5, having touched nothing.
#pragma once

namespace repair {

// Locks the directory that holds FBASES.DAT and EXTENDED.DAT (`data_dir`
// is their plain prefix): exclusively to change the board, shared to check
// it. A lock that another VELTRASK holds ends the run with exit code 5,
// touching nothing; so does a data directory that is there but cannot be
// locked (a file system that takes no lock on a directory). One that is not
// there at all is left to the opening of FBASES.DAT to report.
void lock_board(const char* data_dir, bool exclusive);

// Releases the board's lock. The program's end releases it by itself, after
// the run's files are removed; a process that goes on after a run (a test)
// calls this at the run's end.
void unlock_board();

}  // namespace repair
