// Path translation on POSIX (the cases of every platform are
// tests/file_services): the case-blind lookup of components, drive mapping,
// and wildcard matching.
#include <string>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "platform/posix/host_path.h"
#include "platform/shared/name_match.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::host_path_of;

// Translates a path that is expected to succeed. It returns a value, so it cannot use ASSERT_TRUE,
// which returns nothing; a failure is noted with the path and the test goes on.
std::string host_of(const std::string& path) {
    std::string host;
    EXPECT_TRUE(host_path_of(path.c_str(), host)) << path;
    return host;
}

using host_path_test = platform_test;

TEST_F(host_path_test, components_resolve_ignoring_case) {
    make_directory("Data");
    write_file("Data/EXTENDED.DAT", "");
    // Three names that differ only in case, which needs a file system that tells case apart. In
    // byte order they are ABC, Abc, abc, so aBC, which matches none exactly, gives ABC.
    write_file("Data/abc", "");
    write_file("Data/Abc", "");
    write_file("Data/ABC", "");

    EXPECT_EQ(host_of(path("data/extended.dat")), path("Data/EXTENDED.DAT"));
    EXPECT_EQ(host_of(path("DATA/abc")), path("Data/abc")) << "the exact spelling wins";
    EXPECT_EQ(host_of(path("DATA/aBC")), path("Data/ABC")) << "else the first match in byte order";
    // The directory is still corrected to Data, so a file about to be created lands in the
    // existing folder under the name the caller chose.
    EXPECT_EQ(host_of(path("data/New.File")), path("Data/New.File")) << "a missing name keeps its spelling";
    // Once a component is missing there is nothing to look the rest up in, and it is kept as
    // given.
    EXPECT_EQ(host_of(path("nodir/data")), path("nodir/data"));
    EXPECT_EQ(host_of(path("data/")), path("Data/"));

    // A relative path is looked up from the current directory, so this must come before the next
    // check.
    change_directory(root());
    EXPECT_EQ(host_of("data\\extended.dat"), "Data/EXTENDED.DAT") << "relative paths pass through";
}

TEST_F(host_path_test, drive_letters_map_to_directories) {
    make_directory("BBS");
    write_file("BBS/RENEGADE.EXE", "");
    write_file("RENEGADE.EXE", "");
    set_env("VELTRASK_DRIVE_D", root().c_str());
    // The same folder as D but with a slash at its end, which must not show up as a double slash
    // in E:\BBS.
    set_env("VELTRASK_DRIVE_E", (root() + "/").c_str());
    set_env("VELTRASK_DRIVE_Q", nullptr);

    EXPECT_EQ(host_of("D:\\BBS\\RENEGADE.EXE"), path("BBS/RENEGADE.EXE"));
    EXPECT_EQ(host_of("d:\\bbs\\renegade.exe"), path("BBS/RENEGADE.EXE"));
    // With no backslash after the colon, the name is taken from the mapped folder itself. That is
    // why a second RENEGADE.EXE lies in the root.
    EXPECT_EQ(host_of("D:RENEGADE.EXE"), path("RENEGADE.EXE"));
    EXPECT_EQ(host_of("E:\\BBS"), path("BBS"));
    EXPECT_EQ(host_of("D:"), root());

    std::string host;
    // A drive without a mapping makes the translation itself fail; through file_access the same
    // path gives -1.
    EXPECT_FALSE(host_path_of("Q:\\BBS\\RENEGADE.EXE", host));
    EXPECT_EQ(platform::file_access("Q:\\BBS\\RENEGADE.EXE", platform::access_exists), -1);
    EXPECT_EQ(platform::file_access("D:\\bbs\\renegade.exe", platform::access_exists), 0);
}

TEST(name_pattern, wildcards_match_ignoring_case) {
    struct pattern_case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const pattern_case cases[] = {
        {"GAMES.NEW", "*.NEW", true},     {"games.new", "*.NEW", true},  {"GAMES.NEW.BAK", "*.NEW", false},
        {"A.NEW.NEW", "*.NEW", true},     {"NEW", "*.NEW", false},       {".NEW", "*.NEW", true},
        {"GAMES.DIR", "*.NEW", false},    {"ABC", "A?C", true},          {"AC", "A?C", false},
        {"README", "*.*", true},          {"FILE.TXT", "*.*", true},     {"AbC", "aBc", true},
        {"x", "", false},                 {"anything", "*", true},       {"aXbXc", "a*b*c", true},
    };
    for (const pattern_case& c : cases) {
        EXPECT_EQ(platform::shared::name_matches_pattern(c.name, c.pattern), c.matches)
            << c.name << " against " << c.pattern;
    }
}

}  // namespace
}  // namespace platform_tests
