// --help and --version of both builds, run in the directory of a BBS: they
// print on standard output and exit 0 before anything else happens, so no
// screen is drawn and no file of the BBS is read into a run or written. An
// unknown option, or an option's name without its prefix, ends the run as
// early, with its line and the usage on standard error and exit 255.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/veltrask_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct informing_case {
    std::vector<std::string> arguments;
    bool usage;  // else the version line
};

// A BBS that a run would repair: orphaned blocks, stale backups.
sample::sample_bbs make_board(const fs::path& root) {
    sample::sample_options options;
    options.areas = 3;
    options.files = 20;
    options.orphans = 5;
    options.stale_backups = true;
    return make_sample(root, options);
}

class command_line : public ::testing::TestWithParam<veltrask_build> {
protected:
    // A run in the board's directory, its standard output to `out`.
    pty_result run(const std::vector<std::string>& arguments) const {
        return run_veltrask(GetParam(), run_in(bbs.root).path("/usr/bin:/bin").arguments(arguments).stdout_to(out));
    }

    temp_dir temp;
    const sample::sample_bbs bbs = make_board(temp.path() / "bbs");
    const fs::path out = temp.path() / "stdout.txt";
};

TEST_P(command_line, help_and_version_print_on_standard_output_and_touch_nothing) {
    const std::string version_line = std::string("VELTRASK v1.00") + GetParam().letter + "\n";
    const informing_case cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"/?"}, true},
        {{"--check", "//F", "/?"}, true},
        {{"--version", "--help"}, true},
        {{"--version"}, false},
        {{"//F", "--version"}, false},
    };
    for (const informing_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const pty_result result = run(c.arguments);

        EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe() << "\n" << result.terminal;
        const sample::bytes printed = read_bytes(out);
        const std::string text(printed.begin(), printed.end());
        if (c.usage) {
            EXPECT_THAT(text, StartsWith("VELTRASK repairs the extended file descriptions of a Renegade BBS.\n"));
            EXPECT_THAT(text, HasSubstr("Usage: veltrask [--check | --undo] [//F]\n"));
        } else {
            EXPECT_EQ(text, version_line);
        }
        // Standard error and the screen both reach the terminal: it got nothing.
        EXPECT_EQ(result.terminal, "");
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), ::testing::IsEmpty());
    }
}

// Each refused line ends with 255 before anything is read, whatever else it
// asks for (the help too); the words that name no option, and the empty
// argument, leave the check to run (exit 1: it found something to repair).
TEST_P(command_line, unknown_options_are_refused_with_the_usage_and_touch_nothing) {
    struct ending_case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string refusal;  // the line before the usage on standard error; none for a run
    };
    const ending_case cases[] = {
        {{"--dry-run"}, 255, "Unknown argument: --dry-run"},
        {{"--chek"}, 255, "Unknown argument: --chek"},
        {{"-c"}, 255, "Unknown argument: -c"},
        {{"--check", "/H"}, 255, "Unknown argument: /H"},
        {{"--help", "-x"}, 255, "Unknown argument: -x"},
        {{"--version", "/"}, 255, "Unknown argument: /"},
        {{"//F", "-"}, 255, "Unknown argument: -"},
        {{"undo"}, 255, "Unknown argument: undo (did you mean --undo?)"},
        {{"Check"}, 255, "Unknown argument: Check (did you mean --check?)"},
        {{"--check", "LIST"}, 255, "Unknown argument: LIST (did you mean --list?)"},
        {{"--check", "LIST=json"}, 255, "Unknown argument: LIST=json (did you mean --list=json?)"},
        {{"--check", "--list=csv"}, 255, "Unknown argument: --list=csv"},
        {{"NODE1", "force"}, 255, "Unknown argument: force (did you mean --force?)"},
        {{"help"}, 255, "Unknown argument: help (did you mean --help?)"},
        {{"Version", "--bogus"}, 255, "Unknown argument: Version (did you mean --version?)"},
        {{"--check", "NODE1"}, 1, ""},
        {{"", "--check", "checks", "F"}, 1, ""},
    };
    for (const ending_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const pty_result result = run(c.arguments);

        EXPECT_TRUE(result.exited && result.exit_code == c.exit_code) << result.describe() << "\n" << result.terminal;
        if (!c.refusal.empty()) {
            // Standard error alone reached the terminal: no screen was drawn.
            EXPECT_THAT(result.terminal,
                        StartsWith(c.refusal + "\r\n" +
                                   "VELTRASK repairs the extended file descriptions of a Renegade BBS.\r\n"));
            EXPECT_THAT(result.terminal, EndsWith("  255  any other failure\r\n"));
            EXPECT_EQ(read_bytes(out), sample::bytes{});
        }
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), ::testing::IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(builds, command_line, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
