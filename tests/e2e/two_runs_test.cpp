// Two runs on one board, end to end: the first run is stopped by strace just
// after a chosen system call (in its scan, after the sync before its swap,
// among its renames, while it finishes a journal), a second run is started
// meanwhile, then the first is let go. The second must end at once with
// exit code 5, touching nothing, and the first must complete exactly. And a
// new file that another program changes between its sync and the swap is
// never swapped in: the run stops with 255 and nothing is replaced, nothing
// of its own left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tests/e2e/stopped_run.h"
#include "tests/e2e/traced_run.h"
#include "tests/e2e/undo_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

const veltrask_build& dos_build = veltrask_builds[0];

const char busy_message[] = "Another VELTRASK is working on this board:";
const char finished_notice[] = "An interrupted replacement was completed; its backups were kept.";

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

pty_result run_check(const veltrask_build& build, const sample::sample_bbs& bbs) {
    return run_veltrask(build, run_in(bbs.root).path(repair_host_path).arguments({"--check"}));
}

// The first call of `syscall` in a whole run from the tree as it stands
// whose logged line holds `text`, counted from 1; 0 when there is none.
int first_call_naming(const sample::sample_bbs& bbs, const fs::path& log, const std::string& syscall,
                      const std::string& text) {
    traced_request request;
    request.build = &dos_build;
    request.bbs = &bbs;
    request.logged = {syscall};
    request.log = log;
    run_traced(request);
    const std::vector<std::string> calls = logged_calls(log, syscall);
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].find(text) != std::string::npos) return static_cast<int>(i) + 1;
    return 0;
}

// A second run of `build` on the board: it ends with 5, says why, and the
// tree is as it was.
void expect_turned_away(const pty_result& second, const sample::sample_bbs& bbs, const sample::file_tree& before,
                        const std::string& what) {
    SCOPED_TRACE(what);
    const auto screen = screen_after(second);
    EXPECT_TRUE(second.exited && second.exit_code == 5) << second.describe() << "\n" << screen_dump(*screen);
    EXPECT_GE(row_containing(*screen, busy_message), 0) << screen_dump(*screen);
    EXPECT_GE(row_containing(*screen, "Nothing was touched"), 0) << screen_dump(*screen);
    EXPECT_THAT(tree_differences(before, read_tree(bbs.root)), IsEmpty()) << "the second run touched the board";
}

class two_runs : public ::testing::Test {
protected:
    two_runs()
        : bbs_(make_sample(temp_.path() / "bbs", two_runs_bbs())),
          expectation_(sample::expect_repair(bbs_)),
          pristine_(bbs_, temp_.path() / "pristine") {}

    fs::path log(const std::string& name) const { return temp_.path() / (name + ".log"); }

    traced_request stopping_at(const veltrask_build& build, const std::string& syscall, int call) const {
        traced_request request;
        request.build = &build;
        request.bbs = &bbs_;
        request.strike_at = strike{syscall, "", call};
        return request;
    }

    // While the first run is stopped: a repair, a check and an undo of either
    // build are turned away.
    void expect_every_second_run_turned_away() const {
        const sample::file_tree before = read_tree(bbs_.root);
        for (const veltrask_build& build : veltrask_builds) {
            expect_turned_away(run_repair(build, bbs_), bbs_, before, std::string(build.name) + " repair");
            expect_turned_away(run_check(build, bbs_), bbs_, before, std::string(build.name) + " check");
            expect_turned_away(run_undo(build, bbs_), bbs_, before, std::string(build.name) + " undo");
        }
    }

    temp_dir temp_;
    sample::sample_bbs bbs_;
    sample::repair_expectation expectation_;
    pristine_copy pristine_;
};

TEST_F(two_runs, a_second_run_at_each_moment_of_a_repair_ends_with_5_and_the_first_completes_exactly) {
    ASSERT_EQ(strace_problem(), "");
    struct moment {
        const char* name;
        std::string syscall;
        std::function<int()> call;  // which call of it the first run stops after
    };
    const moment moments[] = {
        {"in the scan, at the creation of a .NEW", "openat",
         [&] { return first_call_naming(bbs_, log("count"), "openat", ".NEW"); }},
        {"after the sync before the swap", "syncfs", [] { return 1; }},
        {"after the journal's commit", "renameat2", [] { return 1; }},
        {"among the renames", "renameat2", [] { return 4; }},
    };
    for (const moment& m : moments) {
        SCOPED_TRACE(m.name);
        pristine_.restore();
        const int call = m.call();
        ASSERT_GT(call, 0);
        pristine_.restore();
        stopped_run first(stopping_at(dos_build, m.syscall, call), log("first"));
        ASSERT_TRUE(first.wait_until_stopped()) << "the first run never got to " << m.syscall << " #" << call;
        expect_every_second_run_turned_away();
        expect_complete_run(first.resume(), bbs_, expectation_);
    }
}

TEST_F(two_runs, a_second_run_while_a_journal_is_finished_ends_with_5_and_the_finishing_completes) {
    ASSERT_EQ(strace_problem(), "");
    traced_request killed = stopping_at(dos_build, "renameat2", 4);
    killed.strike_at->action = "signal=SIGKILL";
    const pty_result interrupted = run_traced(killed);
    ASSERT_TRUE(!interrupted.exited && interrupted.signal == SIGKILL) << interrupted.describe();
    ASSERT_TRUE(fs::exists(bbs_.path_of(bbs_.data_folder + "/veltrask.jnl")));

    stopped_run finishing(stopping_at(dos_build, "renameat2", 1), log("finishing"));
    ASSERT_TRUE(finishing.wait_until_stopped());
    expect_every_second_run_turned_away();
    const pty_result result = finishing.resume();
    EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe();
    EXPECT_GE(row_containing(*screen_after(result), finished_notice), 0) << screen_dump(*screen_after(result));
    EXPECT_THAT(tree_differences(expectation_.tree_after, read_tree(bbs_.root)), IsEmpty());
}

// An undo holds the board as a repair does: stopped after its commit and
// among its renames, it turns every second run away, and once let go it
// completes.
TEST_F(two_runs, a_second_run_beside_an_undo_ends_with_5_and_the_undo_completes) {
    ASSERT_EQ(strace_problem(), "");
    expect_complete_run(run_repair(dos_build, bbs_), bbs_, expectation_);
    const pristine_copy repaired(bbs_, temp_.path() / "repaired");
    const undo_recovery undo(bbs_, expectation_);
    for (const int call : {1, 3}) {
        SCOPED_TRACE("stopped after renameat2 #" + std::to_string(call));
        repaired.restore();
        traced_request request = stopping_at(dos_build, "renameat2", call);
        request.arguments = {"--undo"};
        stopped_run first(request, log("first"));
        ASSERT_TRUE(first.wait_until_stopped());
        expect_every_second_run_turned_away();
        const pty_result result = first.resume();
        EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe();
        EXPECT_THAT(tree_differences(undo.undone(), read_tree(bbs_.root)), IsEmpty());
    }
}

// Checks share the board with each other, never with a repair.
TEST_F(two_runs, a_check_shares_the_board_with_checks_and_turns_a_repair_away) {
    ASSERT_EQ(strace_problem(), "");
    const int dir_open = first_call_naming(bbs_, log("count"), "openat", ".DIR");
    pristine_.restore();
    ASSERT_GT(dir_open, 0);
    traced_request request = stopping_at(dos_build, "openat", dir_open);
    request.arguments = {"--check"};
    stopped_run first(request, log("first"));
    ASSERT_TRUE(first.wait_until_stopped());
    const sample::file_tree before = read_tree(bbs_.root);
    const pty_result second_check = run_check(dos_build, bbs_);
    EXPECT_TRUE(second_check.exited && second_check.exit_code == 1) << second_check.describe();
    expect_turned_away(run_repair(dos_build, bbs_), bbs_, before, "repair");
    const pty_result result = first.resume();
    EXPECT_TRUE(result.exited && result.exit_code == 1) << result.describe();
    EXPECT_THAT(tree_differences(bbs_.files, read_tree(bbs_.root)), IsEmpty());
}

// Another program changes a new file after the run synced it, or links a
// live one: the run stops before its first rename, naming the file, and
// replaces nothing.
TEST_F(two_runs, a_new_file_changed_between_its_sync_and_the_swap_is_never_swapped_in) {
    ASSERT_EQ(strace_problem(), "");
    const sample::sample_area* area = nullptr;
    for (const sample::sample_area& a : bbs_.areas)
        if (area == nullptr && a.records > 0 && a.own_dir) area = &a;
    ASSERT_NE(area, nullptr);
    const std::string area_new = area->dir_file.substr(0, area->dir_file.size() - 4) + ".NEW";
    const std::string area_new_shown = area_path(bbs_, *area, ".NEW");
    const std::string area_message = "Unable to rename " + area->dir_name + ".NEW!  Aborting!";
    const std::string second_name = area->dir_file + "-2";
    struct change_case {
        const char* name;
        std::string file;     // relative to the root
        std::string shown;    // as the run names it
        std::string reason;   // "Changed during the run:" or "Missing:"
        std::string pair_message;
        std::function<void(const fs::path&)> change;
        std::function<void()> undo = [] {};  // what the change added, taken away before the tree is compared
    };
    const change_case cases[] = {
        {"extended.new cut to 0 bytes", bbs_.extended_new_file, bbs_.data_dir_string + "extended.new",
         "Changed during the run:", "Unable to rename EXTENDED.DAT!  Aborting!",
         [](const fs::path& file) { fs::resize_file(file, 0); }},
        {"a byte of a .NEW written over", area_new, area_new_shown, "Changed during the run:", area_message,
         [](const fs::path& file) {
             sample::bytes content = read_bytes(file);
             content[5] ^= 0x01;
             write_bytes(file, content);
         }},
        {"a .NEW replaced by a copy of itself", area_new, area_new_shown, "Changed during the run:", area_message,
         [](const fs::path& file) {
             const fs::path copy = file.string() + "-copy";
             fs::copy_file(file, copy);
             fs::rename(copy, file);
         }},
        {"a .NEW deleted", area_new, area_new_shown, "Missing:", area_message,
         [](const fs::path& file) { fs::remove(file); }},
        {"a .DIR given a second name", area->dir_file, area_path(bbs_, *area, ".DIR"), "Linked during the run:",
         area_message, [&](const fs::path& file) { fs::create_hard_link(file, bbs_.path_of(second_name)); },
         [&] { fs::remove(bbs_.path_of(second_name)); }},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        pristine_.restore();
        stopped_run run(stopping_at(dos_build, "syncfs", 1), log("run"));
        ASSERT_TRUE(run.wait_until_stopped());
        c.change(bbs_.path_of(c.file));
        const pty_result result = run.resume();
        const auto screen = screen_after(result);
        EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << screen_dump(*screen);
        EXPECT_GE(row_containing(*screen, c.reason + " \"" + c.shown + "\""), 0) << screen_dump(*screen);
        EXPECT_GE(row_containing(*screen, c.pair_message), 0) << screen_dump(*screen);
        c.undo();
        // Nothing replaced, and nothing of the run's own left: the backups of
        // the earlier run too are still there.
        expect_originals_untouched(bbs_);
    }
}

}  // namespace
}  // namespace e2e
