// veltrask.exe and veltrask-os2.exe under wine on boards whose names
// Renegade wrote under DOS in code page 437: ÜBER.DIR in an area folder
// named ÜBER and ÄRGER.DIR in the data folder. Wine spells the host's names
// in its locale's character set: in UTF-8, the test's own, the board lies in
// UTF-8, as an NTFS copy, dosemu2 or a Samba share leaves it; in a locale of
// code page 437, which the test makes with localedef, it lies in the bytes
// 0x9A and 0x8E that Renegade wrote, as on a FAT disk of DOS's. The check's
// list names a stray .NEW beside ÄRGER.DIR, and the repair leaves every file
// byte for byte, its backups spelled as their .DIR is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/umlaut_board.h"
#include "tests/wine/windows_builds.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A locale whose character set is code page 437, in `folder`: the
// variables that make wine use it.
std::vector<std::string> cp437_locale(const fs::path& folder) {
    pty_options options;
    options.program = "/usr/bin/localedef";
    options.arguments = {"-c", "-f", "IBM437", "-i", "en_US", (folder / "en_US.IBM437").string()};
    options.environment = base_environment();
    const pty_result made = pty_run(options);
    EXPECT_TRUE(made.exited && made.exit_code == 0) << "localedef: " << made.describe() << "\n" << made.terminal;
    return {"LOCPATH=" + folder.string(), "LANG=en_US.IBM437"};
}

pty_result run_with(const veltrask_build& build, const veltrask_request& request,
                    const std::vector<std::string>& locale) {
    pty_options options = veltrask_options(build, request);
    for (const std::string& entry : locale) set_variable(options.environment, entry);
    return pty_run(options);
}

class windows_cp437_names : public ::testing::TestWithParam<veltrask_build> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(GetParam().program)) << GetParam().program << " is missing: scripts/test-windows builds it";
        start_wine_outside_terminals();
    }

    temp_dir temp;
};

TEST_P(windows_cp437_names, are_listed_and_repaired_in_either_storage) {
    struct storage {
        const char* name;
        sample::umlaut_names umlauts;
        std::vector<std::string> locale;  // wine's, over the test's own UTF-8
        bool screen_in_utf8;              // wine draws the screen in the locale's character set
    };
    const storage storages[] = {
        {"utf8", sample::umlaut_names::utf8, {}, true},
        {"cp437", sample::umlaut_names::cp437_bytes, cp437_locale(temp.path()), false},
    };
    for (const storage& s : storages) {
        SCOPED_TRACE(s.name);
        const sample::sample_bbs bbs = make_sample(temp.path() / s.name, umlaut_board(s.umlauts));
        // Wine names the file in UTF-8 whichever way it is stored.
        const std::filesystem::path utf8_stray = bbs.root / bbs.data_folder / "\xC3\x84RGER.NEW";
        expect_stray_new_listed(
            bbs, temp.path() / "list.txt",
            [&](const veltrask_request& check) { return run_with(GetParam(), check, s.locale); },
            [&](const std::filesystem::path&) { return wine_listed_path(utf8_stray); });

        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        const pty_result repair = run_with(GetParam(), run_in(bbs.root).path(repair_host_path), s.locale);
        expect_complete_run(repair, bbs, expectation);
        if (s.screen_in_utf8) expect_final_screen(*screen_after(repair), GetParam().letter, bbs, expectation);
    }
}

INSTANTIATE_TEST_SUITE_P(builds, windows_cp437_names, ::testing::ValuesIn(windows_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
