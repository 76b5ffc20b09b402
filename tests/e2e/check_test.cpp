// The read-only check of both builds: it writes nothing, its figures are
// those of the repair that follows, and its exit code tells whether a repair
// would change anything; and the warning, in a check and in a repair, when
// the repaired EXTENDED.DAT holds more blocks than Renegade can number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

using sample::bytes;

pty_result run_check(const veltrask_build& build, const sample::sample_bbs& bbs) {
    return run_veltrask(build, run_in(bbs.root).path(repair_host_path).arguments({"--check"}));
}

// Rows 7, 8 and 10: the three figures.
std::vector<std::string> figures(const vterm_screen& screen) {
    return {screen.row_text(6), screen.row_text(7), screen.row_text(9)};
}

bool screen_holds(const vterm_screen& screen, const std::string& text) {
    for (int row = 0; row < screen_rows; ++row)
        if (screen.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

class check_run : public ::testing::TestWithParam<veltrask_build> {
protected:
    temp_dir temp;
};

TEST_P(check_run, writes_nothing_shows_the_repairs_figures_and_exits_1_before_a_repair_and_0_after) {
    sample::sample_options options;
    options.areas = 6;
    options.files = 200;
    options.bad_index_records = 2;
    options.partial_record_areas = 1;
    options.stale_backups = true;
    sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    const std::string stray = bbs.areas[0].folder + "/" + bbs.areas[0].dir_name + ".NEW";
    put_file(bbs, stray, bytes(10, 0x55));

    const pty_result check = run_check(GetParam(), bbs);
    const auto check_screen = screen_after(check);
    const std::string dump = screen_dump(*check_screen);
    EXPECT_TRUE(check.exited && check.exit_code == 1) << check.describe() << "\n" << dump;
    EXPECT_EQ(check_screen->row_text(0), row_text(banner_text(GetParam().letter)));
    EXPECT_THAT(sample::tree_differences(bbs.files, read_tree(bbs.root)), ::testing::IsEmpty());
    for (const char* finding : {"Records whose block lies outside EXTENDED.DAT: 2",
                                ".DIR files that end in part of a record: 1", "Stray .NEW files beside the .DIRs: 1",
                                "A repair would change the files."})
        EXPECT_TRUE(screen_holds(*check_screen, finding)) << finding << "\n" << dump;
    EXPECT_FALSE(screen_holds(*check_screen, "Warning:")) << dump;

    const pty_result repair = run_repair(GetParam(), bbs);
    const auto repair_screen = screen_after(repair);
    ASSERT_TRUE(repair.exited && repair.exit_code == 0) << repair.describe() << "\n" << screen_dump(*repair_screen);
    EXPECT_EQ(figures(*check_screen), figures(*repair_screen));

    const sample::file_tree repaired = read_tree(bbs.root);
    const pty_result again = run_check(GetParam(), bbs);
    const auto again_screen = screen_after(again);
    EXPECT_TRUE(again.exited && again.exit_code == 0) << again.describe() << "\n" << screen_dump(*again_screen);
    EXPECT_TRUE(screen_holds(*again_screen, "A repair would change nothing.")) << screen_dump(*again_screen);
    EXPECT_THAT(sample::tree_differences(repaired, read_tree(bbs.root)), ::testing::IsEmpty());
}

// Each spelling of the check argument checks: a tree that needs a repair is
// left as it was and the run ends with 1, also with the force argument after it.
TEST_P(check_run, every_spelling_of_the_check_argument_writes_nothing) {
    sample::sample_options options;
    options.areas = 2;
    options.files = 20;
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-check"}, {"//CHECK"}, {"/Check"}, {"-CHECK", "//F"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const pty_result check = run_veltrask(GetParam(), run_in(bbs.root).path(repair_host_path).arguments(arguments));
        const auto screen = screen_after(check);
        EXPECT_TRUE(check.exited && check.exit_code == 1) << check.describe() << "\n" << screen_dump(*screen);
        EXPECT_TRUE(screen_holds(*screen, "A repair would change the files.")) << screen_dump(*screen);
        EXPECT_THAT(sample::tree_differences(bbs.files, read_tree(bbs.root)), ::testing::IsEmpty());
    }
}

// A tree whose repair keeps exactly `blocks` blocks: a small BBS and one
// .DIR grown with records that all point to its first block, each of which
// the repair copies to a block of its own.
sample::sample_bbs tree_keeping(const std::filesystem::path& root, std::int32_t blocks) {
    sample::sample_options options;
    options.areas = 2;
    options.files = 20;
    options.own_dir_areas = 0;
    options.empty_areas = 0;
    options.orphans = 0;
    options.lines = 4;
    sample::sample_bbs bbs = make_sample(root, options);
    const std::int32_t described = sample::expect_repair(bbs).files_described;
    const sample::sample_area& area = bbs.areas[0];
    bytes dir = bbs.bytes_of(area.dir_file);
    bytes record(dir.begin(), dir.begin() + sample::file_record_size);
    sample::write_le32(record.data() + sample::desc_index_offset, 0);
    for (std::int32_t i = described; i < blocks; ++i) dir.insert(dir.end(), record.begin(), record.end());
    put_file(bbs, area.dir_file, dir);
    return bbs;
}

TEST_P(check_run, a_repaired_extended_dat_of_65536_blocks_or_more_is_warned_of_and_one_below_is_not) {
    struct limit_case {
        std::int32_t blocks;
        bool warned;
    };
    for (const limit_case c : {limit_case{65535, false}, limit_case{65536, true}}) {
        SCOPED_TRACE(std::to_string(c.blocks) + " blocks");
        const sample::sample_bbs bbs = tree_keeping(temp.path() / ("bbs" + std::to_string(c.blocks)), c.blocks);
        const std::string warning = "Warning: EXTENDED.DAT holds " + std::to_string(c.blocks) + " blocks";

        const pty_result check = run_check(GetParam(), bbs);
        const auto check_screen = screen_after(check);
        EXPECT_EQ(screen_holds(*check_screen, warning), c.warned) << screen_dump(*check_screen);

        const pty_result repair = run_repair(GetParam(), bbs);
        const auto screen = screen_after(repair);
        const std::string dump = screen_dump(*screen);
        ASSERT_TRUE(repair.exited && repair.exit_code == 0) << repair.describe() << "\n" << dump;
        EXPECT_EQ(screen->row_text(7), row_text("Files with extended descriptions:   " + std::to_string(c.blocks)))
            << dump;
        if (c.warned) {
            EXPECT_EQ(screen->row_text(10).rfind(warning, 0), 0u) << dump;
            EXPECT_EQ(screen->row_text(11).rfind("Renegade writes new descriptions over old ones", 0), 0u) << dump;
            EXPECT_EQ(screen->cursor_row(), 13) << dump;
        } else {
            EXPECT_EQ(screen->row_text(10), row_text("")) << dump;
            EXPECT_EQ(screen->cursor_row(), 11) << dump;
        }
    }
}

// A live EXTENDED.DAT that already held 65536 blocks or more before the run
// (its tail of blocks no record points to): Renegade has been writing over
// old descriptions since, and the check and the repair both say so on rows
// of their own; one block fewer, neither does.
TEST_P(check_run, a_live_extended_dat_past_the_limit_is_said_to_have_overwritten_descriptions) {
    for (const std::int32_t blocks : {65535, 65536}) {
        SCOPED_TRACE(std::to_string(blocks) + " live blocks");
        sample::sample_options options;
        options.areas = 2;
        options.files = 10;
        options.lines = 4;
        sample::sample_bbs bbs = make_sample(temp.path() / ("live" + std::to_string(blocks)), options);
        bytes extended = bbs.bytes_of(bbs.extended_file);
        extended.resize(static_cast<std::size_t>(blocks) * 4 * 51, 0);
        put_file(bbs, bbs.extended_file, extended);
        const std::string said = "EXTENDED.DAT had " + std::to_string(blocks) + " blocks, over 65536";
        const bool past = blocks >= 65536;

        const pty_result check = run_check(GetParam(), bbs);
        const auto check_screen = screen_after(check);
        EXPECT_EQ(screen_holds(*check_screen, said), past) << screen_dump(*check_screen);
        const pty_result repair = run_repair(GetParam(), bbs);
        const auto screen = screen_after(repair);
        ASSERT_TRUE(repair.exited && repair.exit_code == 0) << repair.describe() << "\n" << screen_dump(*screen);
        EXPECT_EQ(screen_holds(*screen, said), past) << screen_dump(*screen);
        EXPECT_EQ(screen_holds(*screen, "The records whose blocks are shared show which"), past);
    }
}

// A killed run's journal draft is not a journal: the check does not report
// it as one and leaves it, and the next repair removes it even when it
// fails, as it removes everything it wrote.
TEST_P(check_run, a_draft_left_by_a_killed_run_is_no_journal_and_the_next_repair_removes_it) {
    sample::sample_options options;
    options.areas = 4;
    options.files = 40;
    sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    const std::string draft = bbs.data_folder + "/veltrask.jnd";
    put_file(bbs, draft, bytes(700, 0x4A));

    const pty_result check = run_check(GetParam(), bbs);
    const auto check_screen = screen_after(check);
    EXPECT_TRUE(check.exited && check.exit_code == 1) << check.describe() << "\n" << screen_dump(*check_screen);
    EXPECT_FALSE(screen_holds(*check_screen, "swap journal")) << screen_dump(*check_screen);
    EXPECT_THAT(sample::tree_differences(bbs.files, read_tree(bbs.root)), ::testing::IsEmpty());

    // A repair that fails with exit code 5 before it writes anything.
    std::filesystem::remove(bbs.path_of(bbs.extended_file));
    bbs.files.erase(bbs.extended_file);
    const pty_result repair = run_repair(GetParam(), bbs);
    EXPECT_TRUE(repair.exited && repair.exit_code == 5) << repair.describe();
    bbs.files.erase(draft);
    EXPECT_THAT(sample::tree_differences(bbs.files, read_tree(bbs.root)), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(builds, check_run, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
