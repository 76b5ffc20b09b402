// Two runs on one board, end to end: the first run is stopped by strace just
// after a chosen system call (in its scan, after the sync before its swap,
// among its renames, while it finishes a journal), a second run is started
// meanwhile, then the first is let go. The second must end at once with
// exit code 5, touching nothing, and the first must complete exactly. And a
// new file that another program changes between its sync and the swap is
// never swapped in: the run stops with 255 and nothing is replaced, nothing
// of its own left behind; nor is a file that changes while an undo runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tests/e2e/second_runs.h"
#include "tests/e2e/stopped_run.h"
#include "tests/e2e/traced_run.h"
#include "tests/e2e/undo_checks.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

const veltrask_build& dos_build = veltrask_builds[0];

using two_runs = two_runs_test;

TEST_F(two_runs, a_second_run_at_each_moment_of_a_repair_ends_with_5_and_the_first_completes_exactly) {
    ASSERT_EQ(strace_problem(), "");
    expect_turned_away_at_each_moment(dos_build, {&veltrask_builds[0], &veltrask_builds[1]});
}

TEST_F(two_runs, a_second_run_while_a_journal_is_finished_ends_with_5_and_the_finishing_completes) {
    ASSERT_EQ(strace_problem(), "");
    leave_a_journal(dos_build);
    if (HasFatalFailure()) return;
    stopped_run finishing(stopping_at(dos_build, "renameat2", 1), log("finishing"));
    ASSERT_TRUE(finishing.wait_until_stopped());
    expect_turned_away_by({&veltrask_builds[0], &veltrask_builds[1]});
    expect_finished_swap(finishing.resume());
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
        expect_turned_away_by({&veltrask_builds[0], &veltrask_builds[1]});
        const pty_result result = first.resume();
        EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe();
        EXPECT_THAT(tree_differences(undo.undone(), read_tree(bbs_.root)), IsEmpty());
    }
}

// Checks share the board with each other, never with a repair.
TEST_F(two_runs, a_check_shares_the_board_with_checks_and_turns_a_repair_away) {
    ASSERT_EQ(strace_problem(), "");
    expect_check_shared_with(dos_build, dos_build);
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
    const std::string second_name = area->dir_file + "-2";
    struct change_case {
        const char* name;
        std::string file;     // relative to the root
        std::string shown;    // as the run names it
        std::string reason;   // "Changed during the run:", "Missing:" or "Linked during the run:"
        std::function<void(const fs::path&)> change;
        std::function<void()> undo = [] {};  // what the change added, taken away before the tree is compared
    };
    const change_case cases[] = {
        {"extended.new cut to 0 bytes", bbs_.extended_new_file, bbs_.data_dir_string + "extended.new",
         "Changed during the run:", [](const fs::path& file) { fs::resize_file(file, 0); }},
        {"a byte of a .NEW written over", area_new, area_new_shown, "Changed during the run:",
         [](const fs::path& file) {
             sample::bytes content = read_bytes(file);
             content[5] ^= 0x01;
             write_bytes(file, content);
         }},
        {"a .NEW replaced by a copy of itself", area_new, area_new_shown, "Changed during the run:",
         [](const fs::path& file) {
             const fs::path copy = file.string() + "-copy";
             fs::copy_file(file, copy);
             fs::rename(copy, file);
         }},
        {"a .NEW deleted", area_new, area_new_shown, "Missing:",
         [](const fs::path& file) { fs::remove(file); }},
        {"a .DIR given a second name", area->dir_file, area_path(bbs_, *area, ".DIR"), "Linked during the run:",
         [&](const fs::path& file) { fs::create_hard_link(file, bbs_.path_of(second_name)); },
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
        // No rename was tried, so none is said to have failed.
        const int reason_row = row_containing(*screen, c.reason + " \"" + c.shown + "\"");
        EXPECT_EQ(row_containing(*screen, "No file has been replaced.  Aborting..."), reason_row + 1)
            << screen_dump(*screen);
        EXPECT_LT(row_containing(*screen, "Unable to rename"), 0) << screen_dump(*screen);
        c.undo();
        // Nothing replaced, and nothing of the run's own left: the backups of
        // the earlier run too are still there.
        expect_originals_untouched(bbs_);
    }
}

// An upload, or any other change, that reaches the board while an undo is
// held at its draft journal's sync (the board read, the journal written,
// nothing renamed): the undo stops with 255, naming the changed or linked
// file, and the board stays as the change left it, nothing renamed and the
// draft gone.
TEST_F(two_runs, a_file_changed_or_linked_while_an_undo_runs_is_never_swapped) {
    ASSERT_EQ(strace_problem(), "");
    expect_complete_run(run_repair(dos_build, bbs_), bbs_, expectation_);
    const pristine_copy repaired(bbs_, temp_.path() / "repaired");
    const int draft_sync = first_call_naming(dos_build, bbs_, log("count"), "fsync", "veltrask.jnd", {"--undo"});
    ASSERT_GT(draft_sync, 0);
    const sample::sample_area* area = nullptr;
    for (const sample::sample_area& a : bbs_.areas)
        if (area == nullptr && a.records > 0) area = &a;
    ASSERT_NE(area, nullptr);
    const std::string changed = "Changed during the run:";
    const std::string linked = "Linked during the run:";
    struct change_case {
        const char* name;
        std::string file;    // relative to the root
        std::string shown;   // as the run names it
        std::string reason;  // changed or linked
        std::function<void(const fs::path&)> change;
    };
    const auto flip_a_byte = [](const fs::path& file) {
        sample::bytes content = read_bytes(file);
        content.at(content.size() / 2) ^= 0x01;
        write_bytes(file, content);
    };
    const auto give_a_second_name = [](const fs::path& file) { fs::create_hard_link(file, file.string() + "-2"); };
    const change_case cases[] = {
        {"a record appended to a .DIR (an upload)", area->dir_file, area_path(bbs_, *area, ".DIR"), changed,
         [](const fs::path& file) {
             sample::bytes content = read_bytes(file);
             content.insert(content.end(), content.begin(), content.begin() + sample::file_record_size);
             write_bytes(file, content);
         }},
        {"a byte of a .OLD written over", area->old_file, area_path(bbs_, *area, ".OLD"), changed, flip_a_byte},
        {"a description added to EXTENDED.DAT", bbs_.extended_file, bbs_.data_dir_string + "extended.dat", changed,
         [&](const fs::path& file) {
             sample::bytes content = read_bytes(file);
             content.resize(content.size() + sample::block_size(bbs_.lines_per_desc), 0x41);
             write_bytes(file, content);
         }},
        {"a byte of extended.old written over", bbs_.extended_old_file, bbs_.data_dir_string + "extended.old",
         changed, flip_a_byte},
        {"an area's name changed in FBASES.DAT", bbs_.fbases_file, bbs_.data_dir_string + "FBASES.DAT", changed,
         [](const fs::path& file) {
             sample::bytes content = read_bytes(file);
             content.at(sample::area_name_offset + 1) ^= 0x20;
             write_bytes(file, content);
         }},
        {"a .DIR given a second name", area->dir_file, area_path(bbs_, *area, ".DIR"), linked, give_a_second_name},
        {"a .OLD given a second name", area->old_file, area_path(bbs_, *area, ".OLD"), linked, give_a_second_name},
        {"extended.old given a second name", bbs_.extended_old_file, bbs_.data_dir_string + "extended.old", linked,
         give_a_second_name},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        repaired.restore();
        traced_request request = stopping_at(dos_build, "fsync", draft_sync);
        request.arguments = {"--undo"};
        stopped_run undo(request, log("undo"));
        ASSERT_TRUE(undo.wait_until_stopped());
        c.change(bbs_.path_of(c.file));
        // The board as the change left it, without the undo's draft.
        sample::file_tree after_the_change = read_tree(bbs_.root);
        after_the_change.erase(bbs_.data_folder + "/veltrask.jnd");
        const pty_result result = undo.resume();
        const auto screen = screen_after(result);
        EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << screen_dump(*screen);
        const int reason_row = row_containing(*screen, c.reason + " \"" + c.shown + "\"");
        EXPECT_GE(reason_row, 0) << screen_dump(*screen);
        EXPECT_EQ(row_containing(*screen, nothing_replaced_line), reason_row + 1) << screen_dump(*screen);
        EXPECT_THAT(tree_differences(after_the_change, read_tree(bbs_.root)), IsEmpty());
    }
}

}  // namespace
}  // namespace e2e
