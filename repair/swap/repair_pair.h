// The repair's swap of one pair (journal_kind::swap): the live file, as the
// scan read it, becomes its backup, and the new file this run wrote takes
// its name:
//
//   step 0: live -> backup     step 1: new -> live
//
// Renames are the only commit points, and which of the pair's three names
// are there tells the state it was left in, after a power cut too:
//
//   steps made   live   backup   new
//   0 not begun  there  -        there
//   1 half done  -      there    there
//   2 done       there  there    -
//
// Any other mix is a state no swap passes through. A backup that an earlier
// run left is deleted before the journal is committed, so a pair not begun
// has none.
#pragma once

#include "repair/journal/swap_journal.h"

namespace repair {

inline constexpr int repair_steps = 2;
inline constexpr int repair_state_unknown = -1;

// How many of the pair's steps are made (0 to 2), or repair_state_unknown
// when its names are in none of the three states.
int repair_steps_made(const journal_entry& entry);

// Makes the pair's steps from `made` on, showing each rename. Returns the
// steps made when it stops: 2, or the step whose rename failed.
int repair_steps_forward(const journal_entry& entry, int made);

// Takes the pair's first `made` steps back, newest first; the rows keep the
// rename that failed forward. Returns the steps still made when it stops:
// 0, or one more than the step whose rename back failed.
int repair_steps_back(const journal_entry& entry, int made);

}  // namespace repair
