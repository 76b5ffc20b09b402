/*
 * Stages two runs on one sample board and checks how they get along. A whole traced run gives the
 * number of the system call to stop at; the board is then put back from its pristine copy and a
 * first run is stopped at that call. While it stands still, a snapshot of the tree shows whether a
 * second run touched something. The first run is let go last, and its result is compared with the
 * expectation made from the untouched board.
 */
#include "tests/e2e/second_runs.h"

#include <gmock/gmock.h>

#include <csignal>
#include <functional>

#include "tests/e2e/repair_checks.h"
#include "tests/e2e/stopped_run.h"
#include "tests/e2e/undo_checks.h"

namespace e2e {

namespace fs = std::filesystem;

pty_result run_check(const veltrask_build& build, const sample::sample_bbs& bbs) {
    return run_veltrask(build, run_in(bbs.root).path(repair_host_path).arguments({"--check"}));
}

// The traced run goes on to its end, so one that repairs leaves a changed board, and callers
// restore the tree before they use the number. The number fits a later run only when that run
// starts from the same tree.
int first_call_naming(const veltrask_build& build, const sample::sample_bbs& bbs, const fs::path& log,
                      const std::string& syscall, const std::string& text, const std::vector<std::string>& arguments) {
    traced_request request;
    request.build = &build;
    request.bbs = &bbs;
    request.logged = {syscall};
    request.log = log;
    request.arguments = arguments;
    run_traced(request);
    return first_call_holding(logged_calls(log, syscall), text);
}

// `before` has to be read while the first run is stopped, or the first run's own changes would be
// blamed on the second.
void expect_turned_away(const pty_result& second, const sample::sample_bbs& bbs, const sample::file_tree& before,
                        const std::string& what) {
    SCOPED_TRACE(what);
    const auto screen = screen_after(second);
    EXPECT_TRUE(second.exited && second.exit_code == 5) << second.describe() << "\n" << screen_dump(*screen);
    EXPECT_GE(row_containing(*screen, busy_message), 0) << screen_dump(*screen);
    EXPECT_GE(row_containing(*screen, "Nothing was touched"), 0) << screen_dump(*screen);
    EXPECT_THAT(sample::tree_differences(before, sample::read_tree(bbs.root)), ::testing::IsEmpty())
        << "the second run touched the board";
}

namespace {

sample::sample_options two_runs_bbs() {
    sample::sample_options options;
    options.areas = 6;
    options.files = 60;
    options.own_dir_areas = 2;
    options.empty_areas = 1;
    options.orphans = 8;
    options.stale_backups = true;
    options.seed = 13;
    return options;
}

}  // namespace

// Members are built in the order the class declares them, and that order matters: the board lies
// inside temp_, and both the expectation and the copy are taken from the board before a run
// changes it.
two_runs_test::two_runs_test()
    : bbs_(make_sample(temp_.path() / "bbs", two_runs_bbs())),
      expectation_(sample::expect_repair(bbs_)),
      pristine_(bbs_, temp_.path() / "pristine") {}

// The request holds the addresses of `build` and of the fixture's board, so both must outlive it.
// The action is left open: stopped_run puts in the stop, leave_a_journal the kill.
traced_request two_runs_test::stopping_at(const veltrask_build& build, const std::string& syscall, int call) const {
    traced_request request;
    request.build = &build;
    request.bbs = &bbs_;
    request.strike_at = strike{syscall, "", call};
    return request;
}

void two_runs_test::expect_turned_away_at_each_moment(const veltrask_build& first_build,
                                                      const std::vector<const veltrask_build*>& second) {
    struct moment {
        const char* name;
        std::string syscall;
        std::function<int()> call;  // which call of it the first run stops after
    };
    // The call number is a function, so that a counting run starts only after the loop has
    // restored the board. Of the renameat2 calls, the 1st is the journal's commit and the 4th lies
    // among the renames.
    const moment moments[] = {
        {"in the scan, at the creation of a .NEW", "openat",
         [&] { return first_call_naming(first_build, bbs_, log("count"), "openat", ".NEW"); }},
        {"after the sync before the swap", "syncfs", [] { return 1; }},
        {"after the journal's commit", "renameat2", [] { return 1; }},
        {"among the renames", "renameat2", [] { return 4; }},
    };
    for (const moment& m : moments) {
        SCOPED_TRACE(m.name);
        pristine_.restore();
        const int call = m.call();
        ASSERT_GT(call, 0);
        // Counting may have repaired the board, so it is restored again for the run to be stopped.
        pristine_.restore();
        stopped_run first(stopping_at(first_build, m.syscall, call), log("first"));
        ASSERT_TRUE(first.wait_until_stopped()) << "the first run never got to " << m.syscall << " #" << call;
        expect_turned_away_by(second);
        expect_complete_run(first.resume(), bbs_, expectation_);
    }
}

void two_runs_test::expect_turned_away_by(const std::vector<const veltrask_build*>& builds) const {
    const sample::file_tree before = sample::read_tree(bbs_.root);
    for (const veltrask_build* build : builds) {
        expect_turned_away(run_repair(*build, bbs_), bbs_, before, std::string(build->name) + " repair");
        expect_turned_away(run_check(*build, bbs_), bbs_, before, std::string(build->name) + " check");
        expect_turned_away(run_undo(*build, bbs_), bbs_, before, std::string(build->name) + " undo");
    }
}

void two_runs_test::leave_a_journal(const veltrask_build& build) const {
    traced_request killed = stopping_at(build, "renameat2", 4);
    // SIGKILL cannot be caught, so the run gets no chance to tidy up and its journal stays behind.
    killed.strike_at->action = "signal=SIGKILL";
    const pty_result interrupted = run_traced(killed);
    ASSERT_TRUE(!interrupted.exited && interrupted.signal == SIGKILL) << interrupted.describe();
    ASSERT_TRUE(fs::exists(bbs_.path_of(bbs_.data_folder + "/veltrask.jnl")));
}

void two_runs_test::expect_check_shared_with(const veltrask_build& first_build, const veltrask_build& second) {
    const int dir_open = first_call_naming(first_build, bbs_, log("count"), "openat", ".DIR");
    // The counting run had no --check and worked on the board itself.
    pristine_.restore();
    ASSERT_GT(dir_open, 0);
    traced_request request = stopping_at(first_build, "openat", dir_open);
    request.arguments = {"--check"};
    stopped_run first(request, log("first"));
    ASSERT_TRUE(first.wait_until_stopped());
    const sample::file_tree before = sample::read_tree(bbs_.root);
    const pty_result second_check = run_check(second, bbs_);
    EXPECT_TRUE(second_check.exited && second_check.exit_code == 1) << second_check.describe();
    expect_turned_away(run_repair(second, bbs_), bbs_, before, std::string(second.name) + " repair");
    const pty_result result = first.resume();
    EXPECT_TRUE(result.exited && result.exit_code == 1) << result.describe();
    EXPECT_THAT(sample::tree_differences(bbs_.files, sample::read_tree(bbs_.root)), ::testing::IsEmpty());
}

void two_runs_test::expect_finished_swap(const pty_result& result) const {
    EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe();
    EXPECT_GE(row_containing(*screen_after(result), finished_notice), 0) << screen_dump(*screen_after(result));
    EXPECT_THAT(sample::tree_differences(expectation_.tree_after, sample::read_tree(bbs_.root)), ::testing::IsEmpty());
}

}  // namespace e2e
