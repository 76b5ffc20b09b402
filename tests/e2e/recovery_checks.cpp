/*
 * Sorts what a stopped run left on disk into one of three states, then drives further runs until
 * the tree is the repaired one. The state that expect_safe_after_stop returns is meant to be
 * handed to recover, which derives from it the notices the next run must show. Both judge the disk
 * against the sample and the expectation that the object refers to.
 */
#include "tests/e2e/recovery_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace e2e {
namespace {

using ::testing::IsEmpty;

const char finished_notice[] = "An interrupted replacement was completed; its backups were kept.";
// The board is repaired then: the run says so, and asks for no other.
const char finished_repair[] = "The interrupted repair has been completed: no other run is needed.";

bool shows(const pty_result& result, const char* text) { return row_containing(*screen_after(result), text) >= 0; }

}  // namespace

sample::sample_options crash_bbs() {
    sample::sample_options options;
    options.areas = 30;
    options.files = 300;
    options.own_dir_areas = 4;
    options.empty_areas = 2;
    options.orphans = 20;
    options.stale_backups = true;
    options.seed = 11;
    return options;
}

bool run_recovery::journal_there() const {
    return std::filesystem::exists(bbs_.path_of(bbs_.data_folder + "/veltrask.jnl"));
}

run_recovery::left run_recovery::expect_safe_after_stop() const {
    // With a journal present the swap may have replaced some files and not others, so the tree is
    // not judged until a later run has finished it.
    if (journal_there()) return left::journal;
    const tree_verdict verdict =
        judge_tree(bbs_, expectation_, {.stale_backups_gone = true, .partial_files_left = true});
    EXPECT_NE(verdict.state, tree_state::in_between) << verdict.describe();
    if (verdict.state != tree_state::untouched) return left::repaired;
    // The allowances above forgive leftover files, so this confirms that the live records still
    // reach their original texts.
    expect_record_texts(bbs_, expectation_, record_texts::before);
    return left::untouched;
}

void run_recovery::recover(const veltrask_build& build, left state) const {
    const pty_result first = run_repair(build, bbs_);
    ASSERT_TRUE(first.exited && first.exit_code == 0)
        << "recovery run: " << first.describe() << "\n" << screen_dump(*screen_after(first));
    // Comparing with == checks both ways: a notice shown in the wrong state fails just as a
    // missing one does.
    EXPECT_EQ(shows(first, finished_notice), state == left::journal) << screen_dump(*screen_after(first));
    EXPECT_EQ(shows(first, finished_repair), state == left::journal) << screen_dump(*screen_after(first));
    EXPECT_EQ(shows(first, nothing_needed_repair_line), state == left::repaired) << screen_dump(*screen_after(first));
    expect_repaired_tree();
    if (state != left::journal) return;
    const pty_result second = run_repair(build, bbs_);
    ASSERT_TRUE(second.exited && second.exit_code == 0) << "repair after finishing: " << second.describe();
    EXPECT_TRUE(shows(second, nothing_needed_repair_line)) << screen_dump(*screen_after(second));
    expect_repaired_tree();
}

void run_recovery::expect_repaired_tree() const {
    EXPECT_THAT(tree_differences(expectation_.tree_after, read_tree(bbs_.root)), IsEmpty());
    expect_record_texts(bbs_, expectation_, record_texts::after);
}

}  // namespace e2e
