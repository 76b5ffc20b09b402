// What a log and a plain terminal get from a run of both builds: the final
// screen as text on standard error, headed by the run's start in local time
// (ISO 8601) and the version, where there is no terminal and where TERM says
// the terminal cannot be drawn on (dumb, empty or unset; the terminal then
// receives nothing); NO_COLOR draws the screen in the terminal's own colours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/record_heading.h"
#include "tests/e2e/repair_checks.h"

namespace e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

sample::sample_options small_bbs() {
    sample::sample_options options;
    options.areas = 3;
    options.files = 20;
    options.orphans = 4;
    return options;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

class log_and_terminal : public ::testing::TestWithParam<veltrask_build> {
protected:
    temp_dir temp;
};

// Each way to a log in a zone of its own, east and west of UTC: the heading
// is the local time of the start, with that zone's offset.
TEST_P(log_and_terminal, the_record_on_standard_error_begins_with_the_start_time_and_the_version) {
    struct log_case {
        const char* name;
        std::vector<std::string> environment;
        bool without_terminal;
        const char* offset;
        const char* unset = nullptr;  // a variable the run goes without
    };
    const log_case cases[] = {
        {"no terminal", {"TZ=IST-5:30"}, true, "+05:30"},
        {"TERM=dumb", {"TERM=dumb", "TZ=HST10"}, false, "-10:00"},
        {"TERM empty", {"TERM=", "TZ=UTC0"}, false, "+00:00"},
        {"TERM unset", {"TZ=NPT-5:45"}, false, "+05:45", "TERM"},
        {"no terminal, TERM unset", {"TZ=BRT3"}, true, "-03:00", "TERM"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const log_case& c = cases[i];
        SCOPED_TRACE(c.name);
        const sample::sample_bbs bbs = make_sample(temp.path() / ("b" + std::to_string(i)), small_bbs());
        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        pty_options options = veltrask_options(GetParam(), run_in(bbs.root).path(repair_host_path));
        for (const std::string& entry : c.environment) set_variable(options.environment, entry);
        if (c.unset) unset_variable(options.environment, c.unset);
        options.stderr_route = output_route::pipe;
        if (c.without_terminal) options.before_exec = give_up_controlling_terminal;

        const std::time_t before = std::time(nullptr);
        const pty_result result = pty_run(options);
        const std::time_t after = std::time(nullptr);

        EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe() << "\n" << result.stderr_bytes;
        EXPECT_THAT(tree_differences(expectation.tree_after, read_tree(bbs.root)), IsEmpty());
        EXPECT_EQ(result.terminal, "") << "nothing is drawn";
        const std::string heading = first_line(result.stderr_bytes);
        const std::time_t start = record_heading_moment(heading, GetParam().letter, c.offset);
        EXPECT_GE(start, before) << heading;
        EXPECT_LE(start, after) << heading;
        const std::string banner = std::string("VELTRASK v1.00") + GetParam().letter + " \u2219 Morvandel\n";
        EXPECT_THAT(result.stderr_bytes, StartsWith(heading + "\n" + banner));
        EXPECT_THAT(result.stderr_bytes, HasSubstr("Copyright (c) 2026 the VELTRASK developers.  MIT licence.\n"));
        // The record ends with the board as this machine names it, and the exit code.
        EXPECT_THAT(result.stderr_bytes, ::testing::ContainsRegex("\nOld descriptions removed: +[0-9]+\n"
                                                                  "Board: [^\n]+\nExit code 0: the repair completed.\n$"));
        EXPECT_THAT(result.stderr_bytes,
                    EndsWith("\nBoard: " + (bbs.root / bbs.data_folder).string() + "\nExit code 0: the repair completed.\n"));
    }
}

// The record ends with the exit code and its meaning for the kind of run,
// right below the screen's last row.
TEST_P(log_and_terminal, the_record_ends_with_the_exit_code_and_what_it_means) {
    struct ending_case {
        const char* name;
        std::vector<std::string> arguments;
        bool repaired_first;
        bool without_a_dir;
        int exit_code;
        const char* last_rows;
    };
    const ending_case cases[] = {
        {"a check that finds work", {"--check"}, false, false, 1,
         "\nExit code 1: the check found something a repair would change.\n"},
        {"a check after a repair", {"--check"}, true, false, 0,
         "\nExit code 0: the check found nothing to repair.\n"},
        {"an undo", {"--undo"}, true, false, 0, "\nBoard: @\nExit code 0: the undo completed.\n"},
        {"a repair that cannot open a .DIR", {}, false, true, 5,
         "An area without files needs an empty .DIR of this name.\nBoard: @\n"
         "Exit code 5: a file would not open, or another VELTRASK is working on the board.\n"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ending_case& c = cases[i];
        SCOPED_TRACE(c.name);
        const sample::sample_bbs bbs = make_sample(temp.path() / ("e" + std::to_string(i)), small_bbs());
        if (c.repaired_first) {
            const pty_result repair = pty_run(veltrask_options(GetParam(), run_in(bbs.root).path(repair_host_path)));
            ASSERT_TRUE(repair.exited && repair.exit_code == 0) << repair.describe();
        }
        if (c.without_a_dir) std::filesystem::remove(bbs.path_of(bbs.areas.front().dir_file));
        pty_options options = veltrask_options(GetParam(), run_in(bbs.root).path(repair_host_path));
        options.arguments = c.arguments;
        options.stderr_route = output_route::pipe;
        options.before_exec = give_up_controlling_terminal;
        const pty_result result = pty_run(options);
        EXPECT_TRUE(result.exited && result.exit_code == c.exit_code) << result.describe() << "\n"
                                                                      << result.stderr_bytes;
        // '@' stands for the board's data folder as this machine names it.
        std::string last_rows = c.last_rows;
        if (const std::size_t at = last_rows.find('@'); at != std::string::npos)
            last_rows.replace(at, 1, (bbs.root / bbs.data_folder).string());
        EXPECT_THAT(result.stderr_bytes, EndsWith(last_rows)) << result.stderr_bytes;
        // The check shows the board on its screen, and so in its record.
        if (c.arguments == std::vector<std::string>{"--check"}) {
            EXPECT_THAT(result.stderr_bytes, HasSubstr("\nBoard: " + (bbs.root / bbs.data_folder).string() + "\n"));
        }
    }
}

// A terminal that is drawn on gets its screen as always, and no record.
TEST_P(log_and_terminal, no_colour_draws_the_same_screen_in_the_terminals_colours) {
    for (const bool no_colour : {true, false}) {
        SCOPED_TRACE(no_colour ? "NO_COLOR=1" : "NO_COLOR empty");
        const sample::sample_bbs bbs = make_sample(temp.path() / (no_colour ? "plain" : "colour"), small_bbs());
        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        pty_options options = veltrask_options(GetParam(), run_in(bbs.root).path(repair_host_path));
        set_variable(options.environment, no_colour ? "NO_COLOR=1" : "NO_COLOR=");
        options.stderr_route = output_route::pipe;

        const pty_result result = pty_run(options);

        expect_complete_run(result, bbs, expectation);
        EXPECT_EQ(result.stderr_bytes, "");
        const auto screen = screen_after(result);
        if (!no_colour) {
            expect_final_screen(*screen, GetParam().letter, bbs, expectation);
            continue;
        }
        EXPECT_EQ(screen->row_text(0), row_text(banner_text(GetParam().letter))) << screen_dump(*screen);
        for (int row = 0; row < screen_rows; ++row)
            EXPECT_EQ(screen->row_attributes(row), row_attributes(screen_columns, 0x07)) << "row " << row;
        EXPECT_FALSE(std::regex_search(result.terminal, std::regex("\x1b\\[[0-9;]*;(3|4|9)[0-7][;m]")))
            << "a colour was selected";
    }
}

INSTANTIATE_TEST_SUITE_P(builds, log_and_terminal, ::testing::ValuesIn(veltrask_builds),
                         [](const ::testing::TestParamInfo<veltrask_build>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
