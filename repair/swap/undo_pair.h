// The undo's swap of one pair (journal_kind::undo_swap): the live file, as
// the last repair made it, and its backup, the file that repair replaced,
// change places through the name of the pair's new file, which is free
// while no repair runs:
//
//   step 0: backup -> new     step 1: live -> backup     step 2: new -> live
//
// Renames are the only commit points, and each of the four states a pair
// passes through holds its two files under other names. Between steps 0
// and 1, and 1 and 2, which names are there tells the state; before step 0
// and after step 2 both the live and the backup name are there, and what
// the live name holds tells them apart: by size where the two files differ
// in size, else by the byte at the journal's content mark. A pair whose two
// files are the same bytes is done in either. This holds after a power cut
// too, which keeps a file's content but not its stamp.
#pragma once

#include <cstdint>

#include "repair/journal/swap_journal.h"

namespace repair {

inline constexpr int undo_steps = 3;
inline constexpr int undo_state_unknown = -1;

// How many of the pair's steps are made (0 to 3), or undo_state_unknown
// when its names hold its files in none of the four states.
int undo_steps_made(const journal_entry& entry);

// Makes the pair's steps from `made` on, showing each rename. Returns the
// steps made when it stops: 3, or the step whose rename failed.
int undo_steps_forward(const journal_entry& entry, int made);

// Takes the pair's first `made` steps back, newest first, showing each
// rename. Returns the steps still made when it stops: 0, or one more than
// the step whose rename back failed (the journal then finishes the pair).
int undo_steps_back(const journal_entry& entry, int made);

// Reads the files at `live` and `backup` from their starts to the first
// byte where they differ. False when either cannot be read.
bool find_content_mark(const char* live, const char* backup, content_mark& mark);

}  // namespace repair
