// What an undo of the last repair must leave, and how runs stopped part-way
// through one are brought to its end: shared by the undo's end-to-end tests,
// the crash test, the fault injection and the power-cut test.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"

namespace e2e {

inline constexpr char undone_notice[] = "The last repair was undone:";
inline constexpr char nothing_to_undo_line[] =
    "Nothing to undo: the backups are what a repair of the live files makes.";
inline constexpr char undo_finished_notice[] =
    "An interrupted undo was completed: the board is as before the last repair.";

// Runs the build with --undo in the tree's root.
pty_result run_undo(const veltrask_build& build, const sample::sample_bbs& bbs);

// Repairs the board with the DOS build, so that an undo has a repair to
// undo; a run that does not complete is a test failure.
void repair_before_undo(const sample::sample_bbs& bbs);

// The tree an undo leaves after the repair that made `repaired`: EXTENDED.DAT
// and each non-empty .DIR swapped with its backup, everything else as it is.
sample::file_tree undone_tree(const sample::sample_bbs& bbs, const sample::file_tree& repaired);

// A board repaired, and what an undo must make of it.
class undo_recovery {
public:
    // `bbs` as generated (before any repair) and its expectation; both must
    // outlive the object.
    undo_recovery(const sample::sample_bbs& bbs, const sample::repair_expectation& expectation);

    // The board as the repair left it: its files are the repaired tree.
    const sample::sample_bbs& repaired_board() const { return repaired_; }
    const sample::file_tree& undone() const { return undo_.tree_after; }

    // How a stopped undo left the board: as repaired (but perhaps for the
    // journal's draft), exactly undone, or with a committed journal for the
    // next run to finish; never anything else.
    enum class left { repaired, undone, journal };
    left expect_safe_after_stop() const;

    // Runs the build until the undo is complete: a plain run finishes a
    // journal (and says so), an undo follows on a board left repaired. The
    // tree is then exactly the undone one.
    void recover(const veltrask_build& build, left state) const;

private:
    sample::sample_bbs repaired_;
    // What "repairing" the repaired board into the undone one leaves, in the
    // shape judge_tree reads.
    sample::repair_expectation undo_;
};

}  // namespace e2e
