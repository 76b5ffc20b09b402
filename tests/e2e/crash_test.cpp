// Repairs killed with SIGKILL at points spread over the whole run, end to
// end, on a BBS of 30 areas (own-directory areas, empty ones, backups of an
// earlier run): while the scan reads and writes, at the syncs, while the
// journal is written and committed, at every rename and delete of the swap
// and at the journal's deletion; and runs that finish an interrupted swap,
// killed in turn. strace kills the run as it enters the chosen call, so that
// call is never made.
//
// After every kill, VELTRASK is run again until a repair has completed (a
// run that finds the journal finishes the swap, then a fresh repair follows).
// A killed run leaves the BBS as it was, or repaired, or a journal; once
// recovered, every file is there and every record points to its own text.
//
// Undos of the repaired BBS are killed in the same way, at every rename,
// delete and sync and a spread of their other calls: each leaves the BBS
// repaired, or undone, or a journal, and the next runs bring it to exactly
// the undone tree; so are undos of a board whose .DIR and its backup are one
// size and first differ past their first 4 KiB.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/recovery_checks.h"
#include "tests/e2e/repair_checks.h"
#include "tests/e2e/traced_run.h"
#include "tests/e2e/undo_checks.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const veltrask_build& dos_build = veltrask_builds[0];
const veltrask_build& os2_build = veltrask_builds[1];

const char finished_notice[] = "An interrupted replacement was completed; its backups were kept.";

// The system calls whose calls the tests kill at.
const std::vector<std::string> kill_syscalls = {
    "openat", "read", "write", "lseek", "fcntl", "mmap", "sync_file_range",
    "fsync", "syncfs", "close", "newfstatat", "renameat2", "unlink",
};

bool killed(const pty_result& result) { return !result.exited && result.signal == SIGKILL; }

bool shows(const pty_result& result, const char* text) { return row_containing(*screen_after(result), text) >= 0; }

// One sample BBS, its pristine copy and what a repair must make of it; or,
// for undos, the BBS once repaired, its copy and what an undo must make of it.
class crash_fixture {
public:
    explicit crash_fixture(bool undo = false) : crash_fixture(undo, crash_bbs(), {}) {}
    // A BBS of `options` that `shape` edits as soon as it is generated.
    crash_fixture(bool undo, const sample::sample_options& options,
                  const std::function<void(sample::sample_bbs&)>& shape)
        : bbs_(shaped(make_sample(temp_.path() / "bbs", options), shape)),
          expectation_(sample::expect_repair(bbs_)) {
        if (undo) {
            repair_before_undo(bbs_);
            arguments_ = {"--undo"};
        }
        pristine_.emplace(bbs_, temp_.path() / "pristine");
    }

    const sample::sample_bbs& bbs() const { return bbs_; }
    const sample::repair_expectation& expectation() const { return expectation_; }
    fs::path log_path(const std::string& name) const { return temp_.path() / (name + ".log"); }
    bool journal_there() const { return recovery_.journal_there(); }
    void restore() const { pristine_->restore(); }

    // Runs the build under strace; a strike kills it.
    pty_result run(const veltrask_build& build, std::optional<strike> kill, const std::vector<std::string>& logged = {},
                   const fs::path& log = {}) const {
        traced_request request;
        request.build = &build;
        request.bbs = &bbs_;
        request.logged = logged;
        request.log = log;
        request.strike_at = std::move(kill);
        request.arguments = arguments_;
        return run_traced(request);
    }

    // The calls of each of `syscalls` that a whole run from the tree as it
    // stands makes on the BBS's files, in order.
    std::map<std::string, std::vector<std::string>> count_calls(const veltrask_build& build,
                                                                const std::vector<std::string>& syscalls) const {
        const fs::path log = log_path("count");
        const pty_result result = run(build, std::nullopt, syscalls, log);
        EXPECT_TRUE(result.exited && result.exit_code == 0) << "counting run: " << result.describe();
        std::map<std::string, std::vector<std::string>> calls;
        for (const std::string& name : syscalls) calls[name] = logged_calls(log, name);
        return calls;
    }

    // How a killed run left the BBS (run_recovery::expect_safe_after_stop).
    using left = run_recovery::left;
    left expect_safe_after_kill() const { return recovery_.expect_safe_after_stop(); }
    void recover(const veltrask_build& build, left state) const { recovery_.recover(build, state); }
    // How the killed run left the BBS, then the runs that bring it to the
    // end of the repair, or of the undo.
    void recover_after_kill(const veltrask_build& build) const {
        if (arguments_.empty()) {
            recover(build, expect_safe_after_kill());
        } else {
            undo_.recover(build, undo_.expect_safe_after_stop());
        }
    }
    void expect_repaired_tree() const { recovery_.expect_repaired_tree(); }
    void expect_undone_tree() const { undo_.recover(dos_build, undo_recovery::left::undone); }

private:
    static sample::sample_bbs shaped(sample::sample_bbs bbs, const std::function<void(sample::sample_bbs&)>& shape) {
        if (shape) shape(bbs);
        return bbs;
    }

    temp_dir temp_;
    sample::sample_bbs bbs_;
    sample::repair_expectation expectation_;
    std::optional<pristine_copy> pristine_;
    run_recovery recovery_{bbs_, expectation_};
    undo_recovery undo_{bbs_, expectation_};
    std::vector<std::string> arguments_;  // of the runs killed
};

// Failures recorded so far in the running test.
int failure_count() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

void report_kill_points(const std::string& what, int points) {
    ::testing::Test::RecordProperty("kill_points", points);
    std::cerr << "[ crash    ] " << points << " kill points: " << what << "\n";
}

// The calls to kill at: `wanted` spread over them (0: all), and with
// `journal_calls` every call on the journal or its draft too.
std::vector<int> kill_points(const std::vector<std::string>& calls, int wanted, bool journal_calls) {
    const std::vector<int> spread_points = spread(static_cast<int>(calls.size()), wanted);
    std::set<int> points(spread_points.begin(), spread_points.end());
    for (std::size_t i = 0; journal_calls && i < calls.size(); ++i)
        if (calls[i].find("veltrask.jn") != std::string::npos) points.insert(static_cast<int>(i) + 1);
    return {points.begin(), points.end()};
}

struct kill_plan {
    const veltrask_build* build;
    std::string syscall;
    int wanted;  // kill points spread over its calls; 0: at every call
    bool journal_calls = false;  // and at every call on the journal
    bool undo = false;           // an undo of the repaired BBS is killed
};

std::string name_of(const kill_plan& plan) {
    return std::string(plan.build->name) + "_" + plan.syscall + (plan.undo ? "_undo" : "");
}

std::ostream& operator<<(std::ostream& out, const kill_plan& plan) { return out << name_of(plan); }

class killed_run : public ::testing::TestWithParam<kill_plan> {};

// The run is killed as it enters the chosen call of one system call, each
// time from the pristine tree; it is then recovered and checked.
TEST_P(killed_run, leaves_a_tree_the_next_runs_bring_to_the_repaired_one) {
    const kill_plan& plan = GetParam();
    ASSERT_EQ(strace_problem(), "");
    crash_fixture fixture(plan.undo);
    const std::vector<std::string> calls = fixture.count_calls(*plan.build, {plan.syscall}).at(plan.syscall);
    fixture.restore();
    if (calls.empty()) GTEST_SKIP() << "a run makes no " << plan.syscall << " call on the BBS's files";

    int points = 0;
    int failed_points = 0;
    for (const int call : kill_points(calls, plan.wanted, plan.journal_calls)) {
        const strike kill{plan.syscall, "signal=SIGKILL", call};
        SCOPED_TRACE(kill.describe() + ": " + calls[static_cast<std::size_t>(call - 1)].substr(0, 160));
        const int failures_before = failure_count();
        fixture.restore();
        const pty_result result = fixture.run(*plan.build, kill);
        ++points;
        EXPECT_TRUE(killed(result)) << result.describe();
        fixture.recover_after_kill(*plan.build);
        // A few failing points are enough to read.
        if (failure_count() > failures_before && ++failed_points == 3) break;
    }
    report_kill_points(plan.build->name + std::string(" build, ") + (plan.undo ? "undo, " : "") + plan.syscall +
                           " of " + std::to_string(calls.size()),
                       points);
}

std::vector<kill_plan> kill_plans() {
    std::vector<kill_plan> plans;
    for (const std::string& name : kill_syscalls) {
        // Every call of the swap's renames, deletes and syncs; a sample of
        // the scan's many reads, writes and opens.
        int wanted = 4;
        if (name == "renameat2" || name == "unlink" || name == "fsync" || name == "syncfs" || name == "mmap") wanted = 0;
        if (name == "openat" || name == "write") wanted = 8;
        if (name == "read") wanted = 6;
        // The journal's writing (its draft's opens and writes) as well.
        plans.push_back({&dos_build, name, wanted, name == "openat" || name == "write"});
    }
    // The other build runs the same repair: a few points of the swap.
    plans.push_back({&os2_build, "renameat2", 6});
    plans.push_back({&os2_build, "unlink", 3});
    plans.push_back({&os2_build, "fsync", 3});
    // Undos: every rename, delete and sync; the journal's writing; a spread
    // of the checks' opens and reads.
    for (const char* name : {"renameat2", "unlink", "fsync"}) plans.push_back({&dos_build, name, 0, false, true});
    plans.push_back({&dos_build, "openat", 8, true, true});
    plans.push_back({&dos_build, "write", 4, true, true});
    plans.push_back({&dos_build, "read", 6, false, true});
    plans.push_back({&os2_build, "renameat2", 6, false, true});
    return plans;
}

INSTANTIATE_TEST_SUITE_P(crash, killed_run, ::testing::ValuesIn(kill_plans()),
                         [](const ::testing::TestParamInfo<kill_plan>& info) { return name_of(info.param); });

// Where the first run is killed so that it leaves a journal: in each state
// its pairs can be in.
enum class first_kill { no_pair_begun, a_pair_half_done, last_pair_half_done, every_pair_done };

std::ostream& operator<<(std::ostream& out, first_kill kill) {
    const char* names[] = {"no_pair_begun", "a_pair_half_done", "last_pair_half_done", "every_pair_done"};
    return out << names[static_cast<int>(kill)];
}

// The strike of `kill`, from the calls of a whole run. The swap's renames
// are the journal's commit, then two for each pair (live to backup, new to
// live); the journal is the last file deleted.
strike strike_of(first_kill kill, const std::map<std::string, std::vector<std::string>>& calls) {
    const int renames = static_cast<int>(calls.at("renameat2").size());
    const int pairs = (renames - 1) / 2;
    switch (kill) {
        case first_kill::no_pair_begun: return {"renameat2", "signal=SIGKILL", 2};
        case first_kill::a_pair_half_done: return {"renameat2", "signal=SIGKILL", 3 + 2 * (pairs / 2)};
        case first_kill::last_pair_half_done: return {"renameat2", "signal=SIGKILL", renames};
        case first_kill::every_pair_done: break;
    }
    return {"unlink", "signal=SIGKILL", static_cast<int>(calls.at("unlink").size())};
}

class killed_finishing_run : public ::testing::TestWithParam<first_kill> {};

// A run killed in the swap leaves its journal; the run that finishes it is
// killed at each of its renames (at a sample of them where no pair was
// begun: those are the same states as where half the pairs were done), at
// its deletion of the journal and at a few of its syncs; then runs to
// completion follow.
TEST_P(killed_finishing_run, is_finished_by_the_next_run) {
    const std::vector<std::string> finishing_syscalls = {"renameat2", "unlink", "fsync", "syncfs"};
    const int renames_wanted = GetParam() == first_kill::no_pair_begun ? 6 : 0;
    ASSERT_EQ(strace_problem(), "");
    crash_fixture fixture;
    const strike first = strike_of(GetParam(), fixture.count_calls(dos_build, {"renameat2", "unlink"}));
    auto kill_first = [&] {
        fixture.restore();
        const pty_result result = fixture.run(dos_build, first);
        EXPECT_TRUE(killed(result)) << first.describe() << ": " << result.describe();
        EXPECT_TRUE(fixture.journal_there()) << first.describe() << " left no journal";
        return killed(result) && fixture.journal_there();
    };
    ASSERT_TRUE(kill_first());
    const auto finishing_calls = fixture.count_calls(dos_build, finishing_syscalls);

    int points = 0;
    for (const std::string& name : finishing_syscalls) {
        const auto& calls = finishing_calls.at(name);
        const int wanted = name == "renameat2" ? renames_wanted : name == "unlink" ? 0 : 3;
        for (const int call : spread(static_cast<int>(calls.size()), wanted)) {
            const strike second{name, "signal=SIGKILL", call};
            SCOPED_TRACE(first.describe() + ", then " + second.describe() + ": " +
                         calls[static_cast<std::size_t>(call - 1)].substr(0, 160));
            const int failures_before = failure_count();
            ASSERT_TRUE(kill_first());
            const pty_result result = fixture.run(dos_build, second);
            ++points;
            EXPECT_TRUE(killed(result)) << result.describe();
            fixture.recover(dos_build, fixture.expect_safe_after_kill());
            if (failure_count() > failures_before) return;
        }
    }
    std::ostringstream what;
    what << "finishing runs after a kill with " << GetParam();
    report_kill_points(what.str(), points);
}

INSTANTIATE_TEST_SUITE_P(crash, killed_finishing_run,
                         ::testing::Values(first_kill::no_pair_begun, first_kill::a_pair_half_done,
                                           first_kill::last_pair_half_done, first_kill::every_pair_done),
                         ::testing::PrintToStringParamName());

// Kills the run at `first`, then finishing runs again and again, each after
// two renames, until one gets to the end, ending with 0 and showing
// `notice`: every interrupted finishing run leaves a journal that the next
// one takes up. Returns the kills.
int kill_finishing_runs_in_a_row(const crash_fixture& fixture, const strike& first, const char* notice) {
    EXPECT_TRUE(killed(fixture.run(dos_build, first)));
    int kills = 1;
    const strike again{"renameat2", "signal=SIGKILL", 3};
    for (;;) {
        EXPECT_TRUE(fixture.journal_there()) << "after " << kills << " kills";
        const pty_result result = fixture.run(dos_build, again);
        if (!killed(result)) {
            EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe();
            EXPECT_TRUE(shows(result, notice)) << screen_dump(*screen_after(result));
            return kills;
        }
        if (++kills == 200 || !fixture.journal_there()) {
            ADD_FAILURE() << "the finishing runs make no progress, or lost the journal, after " << kills << " kills";
            return kills;
        }
    }
}

TEST(crash_killed_finishing_runs, in_a_row_still_finish_the_swap) {
    ASSERT_EQ(strace_problem(), "");
    crash_fixture fixture;
    const int kills = kill_finishing_runs_in_a_row(fixture, {"renameat2", "signal=SIGKILL", 2}, finished_notice);
    fixture.expect_repaired_tree();
    fixture.recover(dos_build, crash_fixture::left::repaired);
    report_kill_points("finishing runs killed in a row", kills);
}

// The same for an undo, first killed at its third rename (its commit and
// the first two steps of EXTENDED.DAT's pair made): the undone tree.
TEST(crash_killed_finishing_runs, of_an_undo_in_a_row_still_finish_it) {
    ASSERT_EQ(strace_problem(), "");
    crash_fixture fixture(true);
    const int kills = kill_finishing_runs_in_a_row(fixture, {"renameat2", "signal=SIGKILL", 3}, undo_finished_notice);
    fixture.expect_undone_tree();
    report_kill_points("finishing runs of an undo killed in a row", kills);
}

// The small tree in three areas, one empty: the other two hold about 50
// records each, more than the 4 KiB that the undo reads of a pair at a time.
sample::sample_options long_areas_bbs() {
    sample::sample_options options = small_tree_options(5);
    options.areas = 3;
    options.files = 100;
    return options;
}

const sample::sample_area& longest_area(const sample::sample_bbs& bbs) {
    return *std::max_element(bbs.areas.begin(), bbs.areas.end(), [](const auto& a, const auto& b) {
        return a.records < b.records;
    });
}

// The longest area's first 32 records lose their descriptions: the repair
// keeps their desc_index, and its .DIR and the .OLD it leaves are one size
// and first differ beyond them, past byte 4096.
void keep_the_first_records_index(sample::sample_bbs& bbs) {
    const sample::sample_area& area = longest_area(bbs);
    sample::bytes dir = bbs.bytes_of(area.dir_file);
    for (std::size_t i = 0; i < 32 && (i + 1) * sample::file_record_size <= dir.size(); ++i)
        sample::write_le32(dir.data() + i * sample::file_record_size + sample::desc_index_offset,
                           sample::no_description);
    put_file(bbs, area.dir_file, dir);
}

// The pair whose two files first differ past the first 4 KiB: which of them
// a name holds, when both names are there, only the byte at the journal's
// content mark tells. An undo killed just after its commit, between that
// pair's renames, or with every pair done is finished by `veltrask --undo`,
// to exactly the board as before the repair.
TEST(crash_killed_undo, whose_files_first_differ_past_4_kib_is_finished_by_the_next_undo) {
    ASSERT_EQ(strace_problem(), "");
    crash_fixture fixture(true, long_areas_bbs(), keep_the_first_records_index);
    const sample::sample_bbs& bbs = fixture.bbs();
    const sample::sample_area& area = longest_area(bbs);
    const sample::bytes& repaired = fixture.expectation().tree_after.at(area.dir_file);
    const sample::bytes& original = fixture.expectation().tree_after.at(area.old_file);
    ASSERT_EQ(repaired.size(), original.size());
    const auto first_difference = std::mismatch(repaired.begin(), repaired.end(), original.begin()).first;
    ASSERT_NE(first_difference, repaired.end());
    ASSERT_GT(first_difference - repaired.begin(), 4096);

    const auto calls = fixture.count_calls(dos_build, {"renameat2", "unlink"});
    // The pair's first rename: its .OLD to its .NEW.
    const int pair_renames = first_call_holding(calls.at("renameat2"), "\"" + area_path(bbs, area, ".NEW") + "\"");
    const int journal_deletion = first_call_holding(calls.at("unlink"), "veltrask.jnl");
    ASSERT_GT(pair_renames, 1);
    ASSERT_GT(journal_deletion, 0);
    struct kill_point {
        const char* name;
        strike kill;
    };
    const kill_point points[] = {
        {"just after the journal's commit", {"renameat2", "signal=SIGKILL", 2}},
        {"after the pair's first rename", {"renameat2", "signal=SIGKILL", pair_renames + 1}},
        {"after the pair's second rename", {"renameat2", "signal=SIGKILL", pair_renames + 2}},
        {"with every pair done", {"unlink", "signal=SIGKILL", journal_deletion}},
    };
    for (const kill_point& point : points) {
        SCOPED_TRACE(point.name);
        fixture.restore();
        const pty_result result = fixture.run(dos_build, point.kill);
        EXPECT_TRUE(killed(result)) << point.kill.describe() << ": " << result.describe();
        EXPECT_TRUE(fixture.journal_there());
        const pty_result finishing = run_undo(dos_build, bbs);
        EXPECT_TRUE(finishing.exited && finishing.exit_code == 0)
            << finishing.describe() << "\n" << screen_dump(*screen_after(finishing));
        EXPECT_TRUE(shows(finishing, undo_finished_notice)) << screen_dump(*screen_after(finishing));
        fixture.expect_undone_tree();
    }
}

}  // namespace
}  // namespace e2e
