// The POSIX program and the Windows program (under wine) on one board: the
// board lock is the same byte-range lock of FBASES.DAT in both, so a run of
// either build stopped at any moment of its work turns away a run of the
// other, which ends with 5 and touches nothing, and the first completes
// exactly. The POSIX run is stopped by strace after a chosen call of its
// own; the Windows run at one of its syncs (under wine, FlushFileBuffers is
// an fsync of the program's own process, while its renames are made by
// wine's server, out of strace's reach).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tests/e2e/second_runs.h"
#include "tests/e2e/stopped_run.h"
#include "tests/e2e/traced_run.h"
#include "tests/wine/windows_builds.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const veltrask_build posix_build{"posix", VELTRASK_POSIX_EXE, 'D'};
const veltrask_build& windows_dos = windows_builds[0];

class two_builds_on_one_board : public two_runs_test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(windows_dos.program)) << windows_dos.program << " is missing: scripts/test-windows builds it";
        ASSERT_EQ(strace_problem(), "");
        start_wine_outside_terminals();
    }

    // The Windows program's fsync calls in a whole repair, one logged line
    // each; the tree is put back afterwards.
    std::vector<std::string> windows_syncs() const {
        traced_request counting;
        counting.build = &windows_dos;
        counting.bbs = &bbs_;
        counting.logged = {"fsync"};
        counting.log = log("count");
        const pty_result whole = run_traced(counting);
        EXPECT_TRUE(whole.exited && whole.exit_code == 0) << "counting run: " << whole.describe();
        pristine_.restore();
        return logged_calls(log("count"), "fsync");
    }
};

TEST_F(two_builds_on_one_board, a_windows_run_at_each_moment_of_a_posix_repair_ends_with_5) {
    expect_turned_away_at_each_moment(posix_build, {&windows_dos});
}

TEST_F(two_builds_on_one_board, a_windows_run_while_a_posix_run_finishes_a_journal_ends_with_5) {
    leave_a_journal(posix_build);
    if (HasFatalFailure()) return;
    stopped_run finishing(stopping_at(posix_build, "renameat2", 1), log("finishing"));
    ASSERT_TRUE(finishing.wait_until_stopped());
    expect_turned_away_by({&windows_dos});
    expect_finished_swap(finishing.resume());
}

// The other way round: the Windows run stopped at its first sync (the new
// files, before the swap), at the journal's, just after the first rename
// that follows the commit, and at its last sync; and a Windows run that
// finishes a journal the POSIX program left.
TEST_F(two_builds_on_one_board, a_posix_run_at_each_moment_of_a_windows_repair_ends_with_5) {
    const std::vector<std::string> syncs = windows_syncs();
    ASSERT_GT(syncs.size(), 3u);
    int journal = 0;
    for (std::size_t i = 0; i < syncs.size() && journal == 0; ++i)
        if (syncs[i].find("veltrask.jnl>") != std::string::npos) journal = static_cast<int>(i) + 1;
    ASSERT_GT(journal, 0) << "no sync of the journal among " << syncs.size() << " syncs";
    const int last = static_cast<int>(syncs.size());
    for (const int call : {1, journal, journal + 1, last}) {
        SCOPED_TRACE("the Windows run stopped after fsync #" + std::to_string(call) + " of " + std::to_string(last));
        pristine_.restore();
        // Picked out by its path: the new files are flushed on several
        // threads, whose calls strace counts apart.
        traced_request stopping = stopping_at(windows_dos, "fsync", call);
        stopping.strike_at = strike_on_own_path(syncs, call);
        stopped_run first(stopping, log("first"));
        ASSERT_TRUE(first.wait_until_stopped()) << "the Windows run never got to fsync #" << call;
        expect_turned_away_by({&posix_build});
        expect_complete_run(first.resume(), bbs_, expectation_);
    }

    SCOPED_TRACE("the Windows run finishing a journal");
    pristine_.restore();
    leave_a_journal(posix_build);
    if (HasFatalFailure()) return;
    stopped_run finishing(stopping_at(windows_dos, "fsync", 1), log("finishing"));
    ASSERT_TRUE(finishing.wait_until_stopped());
    expect_turned_away_by({&posix_build});
    expect_finished_swap(finishing.resume());
}

// Checks of the two builds share the board; a Windows repair beside a
// POSIX check is turned away.
TEST_F(two_builds_on_one_board, a_windows_check_shares_the_board_with_a_posix_check_and_turns_a_repair_away) {
    expect_check_shared_with(posix_build, windows_dos);
}

}  // namespace
}  // namespace e2e
