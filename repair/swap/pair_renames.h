// The renames of one swap pair's steps, made in order or taken back, each
// shown on the swap's rows (repair/swap/swap_rows.h) before it is made: the
// walk that the repair's pair (repair_pair.h) and the undo's (undo_pair.h)
// take over their own steps.
#pragma once

#include <span>

namespace repair {

// One step of a pair: the name its file has before the step, and after.
struct pair_rename {
    const char* from;
    const char* to;
};

// Makes the steps from `made` on, each shown as `shown` (one for each step)
// names it. Returns the steps made when it stops: all of them, or the step
// whose rename failed.
int pair_renames_forward(std::span<const pair_rename> steps, std::span<const pair_rename> shown, int made);

// Takes the first `made` steps back, newest first, each from its `to` to
// its `from`, shown as `shown` names it (not shown where `shown` is empty).
// Returns the steps still made when it stops: 0, or one more than the step
// whose rename back failed.
int pair_renames_back(std::span<const pair_rename> steps, std::span<const pair_rename> shown, int made);

}  // namespace repair
