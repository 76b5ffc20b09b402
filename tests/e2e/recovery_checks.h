// What a run stopped part-way (killed, or cut off by a power cut) may leave,
// and how the next runs must bring it to the repaired tree: shared by the
// crash test and the power-cut test.
#pragma once

#include "tests/e2e/repair_checks.h"

namespace e2e {

// The BBS that runs are stopped on: 30 areas, four with their .DIR in their
// own folder, two empty, and backups of an earlier run.
sample::sample_options crash_bbs();

class run_recovery {
public:
    // Both must outlive the object.
    run_recovery(const sample::sample_bbs& bbs, const sample::repair_expectation& expectation)
        : bbs_(bbs), expectation_(expectation) {}

    bool journal_there() const;

    // How a stopped run left the BBS: as it was (the backups of the earlier
    // run perhaps deleted), or repaired, or with a committed journal for the
    // next run to finish; never anything else.
    enum class left { untouched, repaired, journal };
    left expect_safe_after_stop() const;

    // Runs the build until a repair completes. A run that finds the journal
    // finishes the swap and leaves exactly the repaired tree, and a fresh
    // repair after it replaces nothing; a BBS left as it was is repaired by
    // the next run, and one left repaired is left so, its backups kept.
    // Every record ends with its own text, cleaned.
    void recover(const veltrask_build& build, left state) const;

    // Exactly the tree a complete repair leaves.
    void expect_repaired_tree() const;

private:
    const sample::sample_bbs& bbs_;
    const sample::repair_expectation& expectation_;
};

}  // namespace e2e
