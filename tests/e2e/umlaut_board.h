// The board of the tests of names in code page 437, in the POSIX and the
// Windows builds: ÜBER.DIR in an area folder named ÜBER, ÄRGER.DIR and two
// more areas in the data folder (sample_options::umlauts), and what the
// check's list says of a stray .NEW beside ÄRGER.DIR.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/e2e/repair_checks.h"

namespace e2e {

inline sample::sample_options umlaut_board(sample::umlaut_names umlauts) {
    sample::sample_options options;
    options.area_folders = "a...";
    options.files = 60;
    options.empty_areas = 0;
    options.orphans = 6;
    options.seed = 437;
    options.umlauts = umlauts;
    return options;
}

// The list's path of a file in the tree as the Windows programs under wine
// name it: drive Z: for /, backslashes (written \\ in the list), UTF-8.
inline std::string wine_listed_path(const std::filesystem::path& host) {
    std::string listed = "Z:";
    for (const char c : host.string()) listed += c == '/' ? std::string("\\\\") : std::string(1, c);
    return listed;
}

// Checks the board with a stray .NEW beside ÄRGER.DIR, spelled as that .DIR
// is on disk: `run`, given the check's request, exits with 1 and its list
// (standard output, into `list`) names the .NEW by its path on this machine:
// `listed_path` of its path in the tree (by default the tree's own bytes, as
// the POSIX programs list it). The .NEW is gone again afterwards.
inline void expect_stray_new_listed(
    const sample::sample_bbs& bbs, const std::filesystem::path& list,
    const std::function<pty_result(const veltrask_request&)>& run,
    const std::function<std::string(const std::filesystem::path&)>& listed_path =
        [](const std::filesystem::path& host) { return host.string(); }) {
    const sample::sample_area& aerger = bbs.areas.at(1);
    const std::filesystem::path stray = bbs.path_of(aerger.dir_file.substr(0, aerger.dir_file.size() - 4) + ".NEW");
    write_bytes(stray, sample::bytes(30, 'N'));
    const pty_result check = run(run_in(bbs.root).path(repair_host_path).arguments({"--list", "--check"}).stdout_to(list));
    EXPECT_TRUE(check.exited && check.exit_code == 1) << check.describe();
    const sample::bytes listed = read_bytes(list);
    EXPECT_THAT(std::string(listed.begin(), listed.end()),
                ::testing::HasSubstr("\t" + listed_path(stray) + "\t\t\tstray-new\t"));
    std::filesystem::remove(stray);
}

}  // namespace e2e
