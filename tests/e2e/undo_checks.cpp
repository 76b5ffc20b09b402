/*
 * Works out the tree an undo must leave by swapping contents within the expected repaired tree,
 * then holds real runs to it. A caller stops an undo, gets the board's state from
 * expect_safe_after_stop and passes it to recover, which picks the run that finishes the job and
 * compares the disk with that tree.
 */
#include "tests/e2e/undo_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace e2e {
namespace {

bool shows(const pty_result& result, const char* text) { return row_containing(*screen_after(result), text) >= 0; }

}  // namespace

pty_result run_undo(const veltrask_build& build, const sample::sample_bbs& bbs) {
    return run_veltrask(build, run_in(bbs.root).path(repair_host_path).arguments({"--undo"}));
}

void repair_before_undo(const sample::sample_bbs& bbs) {
    const pty_result repair = run_repair(veltrask_builds[0], bbs);
    EXPECT_TRUE(repair.exited && repair.exit_code == 0) << "the repair before the undo: " << repair.describe();
}

sample::file_tree undone_tree(const sample::sample_bbs& bbs, const sample::file_tree& repaired) {
    sample::file_tree tree = repaired;
    std::swap(tree.at(bbs.extended_file), tree.at(bbs.extended_old_file));
    for (const sample::sample_area& area : bbs.areas) {
        const auto dir = tree.find(area.dir_file);
        // An absent or empty .DIR stays as it is; for the others `at` throws if the tree holds no
        // backup.
        if (dir != tree.end() && !dir->second.empty()) std::swap(dir->second, tree.at(area.old_file));
    }
    return tree;
}

undo_recovery::undo_recovery(const sample::sample_bbs& bbs, const sample::repair_expectation& expectation)
    : repaired_(bbs) {
    repaired_.files = expectation.tree_after;
    undo_.tree_after = undone_tree(bbs, expectation.tree_after);
}

undo_recovery::left undo_recovery::expect_safe_after_stop() const {
    // Looked for first: while a journal exists the files are not judged, since the next run has
    // still to finish them.
    if (std::filesystem::exists(repaired_.path_of(repaired_.data_folder + "/veltrask.jnl"))) return left::journal;
    const tree_verdict verdict = judge_tree(repaired_, undo_, {.partial_files_left = true});
    EXPECT_NE(verdict.state, tree_state::in_between) << verdict.describe();
    // The undo plays the repair's part here, so tree_state::repaired means that the undone tree
    // was reached.
    return verdict.state == tree_state::repaired ? left::undone : left::repaired;
}

void undo_recovery::recover(const veltrask_build& build, left state) const {
    // A board already undone gets no run: another undo would exit with 255 and fail the assertion
    // below.
    if (state != left::undone) {
        const pty_result next = state == left::journal ? run_repair(build, repaired_) : run_undo(build, repaired_);
        ASSERT_TRUE(next.exited && next.exit_code == 0)
            << "recovery run: " << next.describe() << "\n" << screen_dump(*screen_after(next));
        EXPECT_TRUE(shows(next, state == left::journal ? undo_finished_notice : undone_notice))
            << screen_dump(*screen_after(next));
    }
    EXPECT_THAT(tree_differences(undo_.tree_after, read_tree(repaired_.root)), ::testing::IsEmpty());
}

}  // namespace e2e
