// One run per board. Before it writes anything, a repair (or the finishing
// of an interrupted swap, or an undo) takes an exclusive lock on the board,
// and a check a shared one; either is held until the program ends, when it
// goes by itself, however the run ends. A run that cannot have it ends at once with
// exit code 5, having touched nothing.
//
// The lock is a byte-range lock on one byte of FBASES.DAT, 1 GiB in, far
// past the end of any FBASES.DAT (2,048 areas take under 0.5 MiB): the one
// file of the board that a repair never replaces, so every run on every
// machine locks the same file, and a byte that no program reads or writes,
// so no Renegade node is disturbed, even where Windows enforces the lock.
// Every build takes it in the same way (platform::lock_byte).
#pragma once

#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/board_paths.h"

namespace repair {

// The byte of FBASES.DAT that the board's lock covers: the first one past
// the streams' share-mode locks, so that a stream of FBASES.DAT never meets
// the run's own lock.
inline constexpr std::int64_t board_lock_offset = platform::sharing_locks_end;

// Locks the board whose FBASES.DAT and EXTENDED.DAT lie in `board`'s data
// directory: exclusively to change it, shared to check it. A
// lock that another run holds ends this one with exit code 5, touching
// nothing; so does a file system that takes no byte-range lock. A
// FBASES.DAT that cannot be opened (missing, or for a repair not writable)
// ends the run as its open does: "Error opening", exit code 5.
void lock_board(const board_paths& board, bool exclusive);

// Releases the board's lock. The program's end releases it by itself, after
// the run's files are removed; a process that goes on after a run (a test)
// calls this at the run's end.
void unlock_board();

}  // namespace repair
