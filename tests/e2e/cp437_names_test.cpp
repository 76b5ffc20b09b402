// Boards whose names Renegade wrote under DOS in code page 437, in both
// builds: ÜBER.DIR in an area folder named ÜBER and ÄRGER.DIR in the data
// folder, stored on disk as the bytes 0x9A and 0x8E, or in UTF-8 as an NTFS
// copy, dosemu2 or a Samba share leaves them. The check's list names a stray
// .NEW beside ÄRGER.DIR; the repair leaves every file byte for byte, its
// backups spelled as their .DIR is, and shows the names with their glyphs;
// the undo puts the board back; and a repair killed between ÜBER's two
// renames is finished by the next run, which finds its files by the names
// the journal holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/recovery_checks.h"
#include "tests/e2e/traced_run.h"
#include "tests/e2e/umlaut_board.h"
#include "tests/e2e/undo_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

struct name_storage {
    const char* name;
    const char* folder;  // the board's, in the test's folder
    sample::umlaut_names umlauts;
};
const name_storage storages[] = {{"code page 437", "cp437", sample::umlaut_names::cp437_bytes},
                                 {"UTF-8", "utf8", sample::umlaut_names::utf8}};

class cp437_names : public ::testing::TestWithParam<veltrask_build> {
protected:
    temp_dir temp;
};

TEST_P(cp437_names, are_listed_repaired_and_undone_in_either_storage) {
    for (const name_storage& storage : storages) {
        SCOPED_TRACE(storage.name);
        sample::sample_bbs bbs = make_sample(temp.path() / storage.folder, umlaut_board(storage.umlauts));
        expect_stray_new_listed(bbs, temp.path() / "list.txt",
                                [&](const veltrask_request& check) { return run_veltrask(GetParam(), check); });

        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        const pty_result repair = run_repair(GetParam(), bbs);
        expect_complete_run(repair, bbs, expectation);
        expect_final_screen(*screen_after(repair), GetParam().letter, bbs, expectation);

        bbs.files = expectation.tree_after;
        const pty_result undo = run_undo(GetParam(), bbs);
        EXPECT_TRUE(undo.exited && undo.exit_code == 0) << undo.describe() << "\n" << screen_dump(*screen_after(undo));
        EXPECT_THAT(tree_differences(undone_tree(bbs, expectation.tree_after), read_tree(bbs.root)), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(builds, cp437_names, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

// The journal names the .DIR as FBASES.DAT does, and as the disk spells it,
// in code page 437 both: the next run takes it for the pair it is.
TEST(cp437_names_killed, between_the_renames_of_an_area_are_finished_by_the_next_run) {
    ASSERT_EQ(strace_problem(), "");
    const veltrask_build& build = veltrask_builds[0];
    for (const name_storage& storage : storages) {
        SCOPED_TRACE(storage.name);
        temp_dir temp;
        const sample::sample_bbs bbs = make_sample(temp.path() / storage.folder, umlaut_board(storage.umlauts));
        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        const pristine_copy pristine(bbs, temp.path() / "pristine");

        traced_request request;
        request.build = &build;
        request.bbs = &bbs;
        request.logged = {"renameat2"};
        request.log = temp.path() / "renames.log";
        ASSERT_TRUE(run_traced(request).exit_code == 0);
        // strace shows the bytes outside ASCII as escapes: ÜBER's .DIR to its
        // .OLD is the rename that names "BER.OLD".
        const int to_backup = first_call_holding(logged_calls(request.log, "renameat2"), "BER.OLD\"");
        ASSERT_GT(to_backup, 0);

        pristine.restore();
        request.log.clear();
        request.strike_at = strike{"renameat2", "signal=SIGKILL", to_backup + 1};
        const pty_result killed = run_traced(request);
        EXPECT_FALSE(killed.exited) << killed.describe();
        const run_recovery recovery(bbs, expectation);
        ASSERT_TRUE(recovery.journal_there());
        recovery.recover(build, run_recovery::left::journal);
    }
}

}  // namespace
}  // namespace e2e
