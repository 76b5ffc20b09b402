// Boards of Renegade's builds from 1999 on, whose file records are 148
// bytes, in both builds: a forced run reads the .DIR files first, repairs
// such a board exactly and says which record size it used; forced runs over
// 146-byte records stay at 146; a 148-byte .DIR on a board whose version
// says 146 stops the run before the swap; a board of both layouts is
// refused before anything is written; and the check reads what the repair
// reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using sample::bytes;
using ::testing::IsEmpty;

constexpr std::int64_t unknown_exe_size = 96544;

pty_result run_with(const veltrask_build& build, const sample::sample_bbs& bbs, std::vector<std::string> arguments) {
    return run_veltrask(build, run_in(bbs.root).path(repair_host_path).arguments(std::move(arguments)));
}

bool screen_holds(const vterm_screen& screen, const std::string& text) {
    for (int row = 0; row < screen_rows; ++row)
        if (screen.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

// A board with every shape the repair meets: areas in the data directory
// and in their own, an empty .DIR, blocks that records share, indexes past
// the end of EXTENDED.DAT, a .DIR ending in part of a record, backups of an
// earlier run.
sample::sample_options board(sample::record_layout layout) {
    sample::sample_options options;
    options.areas = 6;
    options.files = 120;
    options.own_dir_areas = 2;
    options.empty_areas = 1;
    options.orphans = 12;
    options.bad_index_records = 3;
    options.partial_record_areas = 1;
    options.stale_backups = true;
    options.seed = 1999;
    options.layout = layout;
    return options;
}

// Records that point to the same block as an earlier record.
int shared_block_records(const sample::repair_expectation& expectation) {
    std::set<std::int32_t> seen;
    int shared = 0;
    for (const sample::record_expectation& record : expectation.records)
        if (!record.before.empty() && !seen.insert(record.old_index).second) ++shared;
    return shared;
}

// The path of area `index`'s .DIR as the messages name it.
std::string dir_path(const sample::sample_bbs& bbs, std::size_t index) {
    return area_path(bbs, bbs.areas.at(index), ".DIR");
}

// The first non-empty area from `from` on.
std::size_t filled_area(const sample::sample_bbs& bbs, std::size_t from) {
    while (bbs.bytes_of(bbs.areas.at(from).dir_file).empty()) ++from;
    return from;
}

class record_layout_run : public ::testing::TestWithParam<veltrask_build> {
protected:
    temp_dir temp;
};

TEST_P(record_layout_run, a_forced_repair_of_a_148_byte_board_keeps_every_description) {
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", board(sample::layout_148));
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    ASSERT_GE(shared_block_records(expectation), 1);
    ASSERT_TRUE(std::any_of(bbs.areas.begin(), bbs.areas.end(), [](const auto& area) { return area.own_dir; }));
    ASSERT_TRUE(std::any_of(bbs.areas.begin(), bbs.areas.end(),
                            [&](const auto& area) { return bbs.bytes_of(area.dir_file).empty(); }));
    ASSERT_GE(std::count_if(expectation.records.begin(), expectation.records.end(),
                            [](const auto& record) { return record.old_index >= 0 && record.before.empty(); }),
              1);

    const pty_result result = run_with(GetParam(), bbs, {"//F"});

    expect_complete_run(result, bbs, expectation);
    expect_record_texts(bbs, expectation, record_texts::after);
    expect_final_screen(*screen_after(result), GetParam().letter, bbs, expectation,
                        {"File records read as 148 bytes, as the .DIR files show."});
}

// A forced run whose records stay at 146 bytes: records with 8-character
// dates, which never read as 148.
TEST_P(record_layout_run, a_forced_run_over_146_byte_records_reads_146_bytes_and_says_so) {
    sample::sample_options options = board(sample::layout_146);
    options.dates = true;
    options.exe_size = unknown_exe_size;
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    const pty_result result = run_with(GetParam(), bbs, {"//F"});

    expect_complete_run(result, bbs, expectation);
    expect_final_screen(*screen_after(result), GetParam().letter, bbs, expectation,
                        {"File records read as 146 bytes, as the .DIR files show."});
}

// A known version means 146-byte records, but a .DIR may come from a newer
// board: one that reads as 148 bytes by the forced run's rule stops the
// repair before the swap, naming it, with nothing replaced and nothing of
// the run's own left, and the check names it and ends with 1. A whole board
// of 148-byte records stops at its first .DIR; a board of 146-byte records
// with one such .DIR stops there, after the areas before it were written.
TEST_P(record_layout_run, a_148_byte_dir_on_a_known_version_stops_the_run_before_the_swap) {
    struct guard_case {
        const char* name;
        sample::record_layout layout;
        bool one_copied_in;  // one later .DIR replaced by the same area's from a 148-byte board
    };
    const guard_case cases[] = {
        {"a board of 148-byte records", sample::layout_148, false},
        {"one .DIR of 148-byte records copied in", sample::layout_146, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const guard_case& c = cases[i];
        SCOPED_TRACE(c.name);
        sample::sample_options options = board(c.layout);
        options.dates = true;
        options.exe_size = 92032;
        sample::sample_bbs bbs = make_sample(temp.path() / ("bbs" + std::to_string(i)), options);
        std::size_t long_area = filled_area(bbs, 0);
        if (c.one_copied_in) {
            sample::sample_options newer = options;
            newer.layout = sample::layout_148;
            const sample::sample_bbs newer_bbs = make_sample(temp.path() / ("newer" + std::to_string(i)), newer);
            long_area = filled_area(bbs, long_area + 1);
            ASSERT_FALSE(newer_bbs.bytes_of(newer_bbs.areas[long_area].dir_file).empty());
            put_file(bbs, bbs.areas[long_area].dir_file, newer_bbs.bytes_of(newer_bbs.areas[long_area].dir_file));
        }
        const std::vector<std::string> refusal = {
            "A .DIR reads as 148-byte records, where this Renegade version has 146:",
            "\"" + dir_path(bbs, long_area) + "\"",
        };

        for (const bool check : {false, true}) {
            SCOPED_TRACE(check ? "the check" : "the repair");
            const pty_result result = run_with(GetParam(), bbs, check ? std::vector<std::string>{"--check"}
                                                                      : std::vector<std::string>{"//F"});
            const auto screen = screen_after(result);
            const std::string dump = screen_dump(*screen);
            EXPECT_TRUE(result.exited && result.exit_code == (check ? 1 : 255)) << result.describe() << "\n" << dump;
            if (check) {
                for (const std::string& line : refusal) EXPECT_TRUE(screen_holds(*screen, line)) << line << "\n" << dump;
                EXPECT_TRUE(screen_holds(*screen, "A repair would refuse to run")) << dump;
            } else {
                std::vector<std::string> messages = refusal;
                messages.push_back(nothing_replaced_line);
                for (std::size_t m = 0; m < messages.size(); ++m)
                    EXPECT_EQ(screen->row_text(10 + static_cast<int>(m)).rfind(messages[m].substr(0, 79), 0), 0u)
                        << dump;
            }
            expect_originals_untouched(bbs);
        }
    }
}

TEST_P(record_layout_run, a_board_of_both_layouts_is_refused_before_anything_is_written) {
    // Each case makes one .DIR of a 148-byte board read otherwise, and says
    // which .DIR of each kind the message names.
    struct mixed_case {
        const char* name;
        bool short_first;  // the changed .DIR comes before every 148-byte one
        std::function<void(bytes&)> change;
    };
    const mixed_case cases[] = {
        {"a .DIR of 146-byte records with dates", false,
         [](bytes& dir) {
             // Its own records, each cut to 146 bytes with an 8-character date.
             dir = short_date_records_of(dir);
         }},
        {"a .DIR whose last record's date holds a '.'", true,
         [](bytes& dir) {
             const std::size_t last = (dir.size() / 148 - 1) * 148;
             dir[last + sample::upload_date_offset + 3] = '.';
         }},
        {"a .DIR of 146 bytes", false, [](bytes& dir) { dir.resize(146); }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const mixed_case& c = cases[i];
        SCOPED_TRACE(c.name);
        sample::sample_bbs bbs = make_sample(temp.path() / ("bbs" + std::to_string(i)), board(sample::layout_148));
        const std::size_t first = filled_area(bbs, 0);
        const std::size_t second = filled_area(bbs, first + 1);
        const std::size_t changed = c.short_first ? first : second;
        bytes dir = bbs.bytes_of(bbs.areas[changed].dir_file);
        c.change(dir);
        put_file(bbs, bbs.areas[changed].dir_file, dir);
        const std::size_t unchanged = c.short_first ? second : first;

        for (const std::vector<std::string>& arguments : {std::vector<std::string>{"//F"},
                                                          std::vector<std::string>{"--check", "//F"}}) {
            SCOPED_TRACE(arguments.front());
            const pty_result result = run_with(GetParam(), bbs, arguments);
            const auto screen = screen_after(result);
            const std::string dump = screen_dump(*screen);
            EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << dump;
            EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
            const std::vector<std::string> messages = {
                "The .DIR files mix two record layouts; a board must be of one.",
                "Read as 148-byte records: \"" + dir_path(bbs, unchanged) + "\"",
                "Read as 146-byte records: \"" + dir_path(bbs, changed) + "\"",
                "Nothing has been changed.  Aborting...",
            };
            // A message naming a long path is cut at the end of the row.
            for (std::size_t m = 0; m < messages.size(); ++m)
                EXPECT_EQ(screen->row_text(10 + static_cast<int>(m)).rfind(messages[m].substr(0, 79), 0), 0u) << dump;
            EXPECT_FALSE(screen_holds(*screen, "Files processed:")) << dump;
        }
    }
}

// A .DIR that is missing is passed over by the first reading; the scan
// names it, as on any board.
TEST_P(record_layout_run, a_missing_dir_on_a_148_byte_board_is_named_by_the_scan) {
    sample::sample_bbs bbs = make_sample(temp.path() / "bbs", board(sample::layout_148));
    const std::size_t missing = filled_area(bbs, filled_area(bbs, 0) + 1);
    fs::remove(bbs.path_of(bbs.areas[missing].dir_file));
    bbs.files.erase(bbs.areas[missing].dir_file);

    const pty_result result = run_with(GetParam(), bbs, {"//F"});

    const auto screen = screen_after(result);
    EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe() << "\n" << screen_dump(*screen);
    EXPECT_EQ(screen->row_text(10), row_text(error_opening(dir_path(bbs, missing)))) << screen_dump(*screen);
    expect_originals_untouched(bbs);
}

TEST_P(record_layout_run, the_check_reads_148_bytes_and_agrees_with_the_repair_before_and_after_it) {
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", board(sample::layout_148));
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    const std::string read_as = "File records read as 148 bytes, as the .DIR files show.";

    const pty_result check = run_with(GetParam(), bbs, {"--check", "//F"});
    const auto check_screen = screen_after(check);
    const std::string dump = screen_dump(*check_screen);
    EXPECT_TRUE(check.exited && check.exit_code == 1) << check.describe() << "\n" << dump;
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    for (const std::string& finding : {read_as, std::string("Records whose block lies outside EXTENDED.DAT: 3"),
                                       std::string(".DIR files that end in part of a record: 1"),
                                       "The repaired EXTENDED.DAT would hold " +
                                           std::to_string(expectation.files_described) + " blocks"})
        EXPECT_TRUE(screen_holds(*check_screen, finding)) << finding << "\n" << dump;

    const pty_result repair = run_with(GetParam(), bbs, {"//F"});
    const auto repair_screen = screen_after(repair);
    expect_complete_run(repair, bbs, expectation);
    for (int row : {6, 7, 9}) EXPECT_EQ(check_screen->row_text(row), repair_screen->row_text(row)) << "row " << row;

    const pty_result again = run_with(GetParam(), bbs, {"--check", "//F"});
    const auto again_screen = screen_after(again);
    EXPECT_TRUE(again.exited && again.exit_code == 0) << again.describe() << "\n" << screen_dump(*again_screen);
    for (const char* finding : {read_as.c_str(), "A repair would change nothing."})
        EXPECT_TRUE(screen_holds(*again_screen, finding)) << finding << "\n" << screen_dump(*again_screen);
    EXPECT_THAT(tree_differences(expectation.tree_after, read_tree(bbs.root)), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(builds, record_layout_run, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
