// The DOS and the OS/2 build on the same BBS: the same tree, generated afresh
// at the same place for each, must give the same files and the same final
// screen, cell for cell, but for the build letter of the banner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What one build's run left: its files, its screen and how it ended.
struct run_outcome {
    sample::file_tree files;
    std::vector<std::string> texts;
    std::vector<std::string> attributes;
    int cursor_row = -1;
    int cursor_column = -1;
    pty_result result;
};

// A BBS with every kind of untidiness the generator knows.
sample::sample_options untidy_bbs() {
    sample::sample_options options;
    options.areas = 8;
    options.files = 300;
    options.own_dir_areas = 2;
    options.empty_areas = 1;
    options.orphans = 30;
    options.bad_index_records = 4;
    options.truncated_last_block = true;
    options.partial_record_areas = 2;
    options.stale_backups = true;
    options.seed = 3;
    return options;
}

struct builds_case {
    const char* name;
    // Changes the generated tree before the run.
    std::function<void(sample::sample_bbs&)> prepare;
    int exit_code;
};

TEST(two_builds, give_the_same_files_and_screen_but_for_the_banner_letter) {
    const builds_case cases[] = {
        {"a complete run", nullptr, 0},
        {"a run ending at a missing .DIR",
         [](sample::sample_bbs& bbs) {
             const sample::sample_area& area = bbs.areas.back();
             fs::remove(bbs.path_of(area.dir_file));
             bbs.files.erase(area.dir_file);
         },
         5},
    };
    temp_dir temp;
    const fs::path root = temp.path() / "bbs";
    for (const builds_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<run_outcome> outcomes;
        sample::file_tree first_tree;
        for (const veltrask_build& build : veltrask_builds) {
            SCOPED_TRACE(build.name);
            fs::remove_all(root);
            sample::sample_bbs bbs = make_sample(root, untidy_bbs());
            if (c.prepare) c.prepare(bbs);
            // The same tree for each build.
            if (outcomes.empty()) first_tree = bbs.files;
            EXPECT_TRUE(bbs.files == first_tree);
            run_outcome outcome;
            outcome.result = run_repair(build, bbs);
            outcome.files = read_tree(root);
            // A journal draft left by a failed run holds the stamps of the
            // files it read, which differ from one tree to the next.
            outcome.files.erase(bbs.data_folder + "/veltrask.jnd");
            const auto screen = screen_after(outcome.result);
            for (int row = 0; row < screen_rows; ++row) {
                outcome.texts.push_back(screen->row_text(row));
                outcome.attributes.push_back(screen->row_attributes(row));
            }
            outcome.cursor_row = screen->cursor_row();
            outcome.cursor_column = screen->cursor_column();

            EXPECT_EQ(outcome.texts[0], row_text(banner_text(build.letter)));
            EXPECT_TRUE(outcome.result.exited && outcome.result.exit_code == c.exit_code)
                << outcome.result.describe() << "\n" << screen_dump(*screen);
            if (c.exit_code == 0) {
                const sample::repair_expectation expectation = sample::expect_repair(bbs);
                expect_complete_run(outcome.result, bbs, expectation);
                expect_final_screen(*screen, build.letter, bbs, expectation);
            }
            outcomes.push_back(std::move(outcome));
        }

        ASSERT_EQ(outcomes.size(), 2u);
        const run_outcome& dos = outcomes[0];
        const run_outcome& os2 = outcomes[1];
        EXPECT_THAT(tree_differences(dos.files, os2.files), ::testing::IsEmpty());
        for (int row = 1; row < screen_rows; ++row) {
            const auto at = static_cast<std::size_t>(row);
            EXPECT_EQ(os2.texts[at], dos.texts[at]) << "row " << row;
            EXPECT_EQ(os2.attributes[at], dos.attributes[at]) << "row " << row;
        }
        std::string dos_banner = dos.texts[0];
        const std::size_t letter = banner_text('D').find('D', 9);
        ASSERT_EQ(dos_banner[letter], 'D');
        dos_banner[letter] = 'O';
        EXPECT_EQ(os2.texts[0], dos_banner);
        EXPECT_EQ(os2.attributes[0], dos.attributes[0]);
        EXPECT_EQ(os2.cursor_row, dos.cursor_row);
        EXPECT_EQ(os2.cursor_column, dos.cursor_column);
    }
}

}  // namespace
}  // namespace e2e
