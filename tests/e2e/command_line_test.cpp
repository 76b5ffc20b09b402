// --help and --version of both builds, run in the directory of a BBS: they
// print on standard output and exit 0 before anything else happens, so no
// screen is drawn and no file of the BBS is read into a run or written.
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
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct informing_case {
    std::vector<std::string> arguments;
    bool usage;  // else the version line
};

class command_line : public ::testing::TestWithParam<veltrask_build> {};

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
    temp_dir temp;
    // A BBS that a run would repair: orphaned blocks, stale backups.
    sample::sample_options options;
    options.areas = 3;
    options.files = 20;
    options.orphans = 5;
    options.stale_backups = true;
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    const fs::path out = temp.path() / "stdout.txt";
    for (const informing_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const pty_result result =
            run_veltrask(GetParam(), run_in(bbs.root).path("/usr/bin:/bin").arguments(c.arguments).stdout_to(out));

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

INSTANTIATE_TEST_SUITE_P(builds, command_line, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
