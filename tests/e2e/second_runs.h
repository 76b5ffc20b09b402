// Two runs on one board: a first run stopped by strace at some moment of
// its work, and a second run started meanwhile, which must end at once
// with 5, saying why and touching nothing, while the first then completes
// exactly. Shared by the two-run tests of the POSIX builds and those of the
// POSIX and Windows builds on one board.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/pty_run.h"
#include "tests/e2e/sample_tree.h"
#include "tests/e2e/traced_run.h"
#include "tests/e2e/veltrask_run.h"

namespace e2e {

inline constexpr char busy_message[] = "Another VELTRASK is working on this board:";
inline constexpr char finished_notice[] = "An interrupted replacement was completed; its backups were kept.";

// A check of the board by `build`, in the tree's root.
pty_result run_check(const veltrask_build& build, const sample::sample_bbs& bbs);

// The first call of `syscall` in a whole traced run of `build` (with
// `arguments`, e.g. "--undo") from the tree as it stands whose logged line
// holds `text`, counted from 1; 0 when there is none.
int first_call_naming(const veltrask_build& build, const sample::sample_bbs& bbs, const std::filesystem::path& log,
                      const std::string& syscall, const std::string& text,
                      const std::vector<std::string>& arguments = {});

// A second run on the board: it ends with 5, says why, and the tree is as
// `before` holds it.
void expect_turned_away(const pty_result& second, const sample::sample_bbs& bbs, const sample::file_tree& before,
                        const std::string& what);

// One board of six areas (two in their own folders, one empty) with the
// backups of an earlier run, its repair's expectation and its pristine copy.
class two_runs_test : public ::testing::Test {
protected:
    two_runs_test();

    std::filesystem::path log(const std::string& name) const { return temp_.path() / (name + ".log"); }

    // A run of `build` that strace stops just after the `call`th `syscall`.
    traced_request stopping_at(const veltrask_build& build, const std::string& syscall, int call) const;

    // A POSIX repair of `first` stopped at each moment of its work (in the
    // scan, after the sync before the swap, after the journal's commit,
    // among the renames): a repair and a check of each of `second` are
    // turned away, and the first run then completes exactly.
    void expect_turned_away_at_each_moment(const veltrask_build& first,
                                           const std::vector<const veltrask_build*>& second);

    // While the first run is stopped: a repair, a check and an undo of each
    // of `builds` are turned away.
    void expect_turned_away_by(const std::vector<const veltrask_build*>& builds) const;

    // A POSIX repair killed among its renames: the journal it leaves.
    void leave_a_journal(const veltrask_build& build) const;

    // A check of `first` stopped in its scan shares the board with a check
    // of `second` (exit code 1, a board to repair) and turns away a repair
    // of `second`; the board is left as it was.
    void expect_check_shared_with(const veltrask_build& first, const veltrask_build& second);

    // The first run, let go: its exit code 0 and the repaired tree.
    void expect_finished_swap(const pty_result& result) const;

    temp_dir temp_;
    sample::sample_bbs bbs_;
    sample::repair_expectation expectation_;
    pristine_copy pristine_;
};

}  // namespace e2e
