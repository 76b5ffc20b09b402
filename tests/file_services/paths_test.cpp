// Paths, on every platform: file_access, names found in any letter case with
// their spelling on disk kept, drives mapped by VELTRASK_DRIVE_X, new files
// spelt as given, and search_path_var: the current directory first, then
// each element of a ';' list.
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "tests/file_services/file_services_fixture.h"
#include "tests/file_services/search_path_fixture.h"

namespace file_services_tests {
namespace {

using paths = file_services_test;

// Gives the name that disk_name_of reports for a path, or a marker that no test expects, so a
// failed call shows up in the comparison. The string is built from the local buffer before that
// buffer goes away.
std::string disk_name(const std::string& path) {
    char name[platform::search_name_size];
    return platform::disk_name_of(path.c_str(), name, sizeof name) == 0 ? name : "<failed>";
}

TEST_F(paths, file_access_modes) {
    make_directory("dir");
    write_file("writable", "x");
    write_file("read-only", "x");
    make_read_only("read-only");

    EXPECT_EQ(platform::file_access(path("dir").c_str(), platform::access_exists), 0);
    // A directory answers yes to write access as well as to existence.
    EXPECT_EQ(platform::file_access(path("dir").c_str(), platform::access_write), 0);
    // The read-only mark takes away writing alone; reading and existence still answer 0.
    EXPECT_EQ(platform::file_access(path("read-only").c_str(), platform::access_read), 0);
    EXPECT_EQ(platform::file_access(path("read-only").c_str(), platform::access_exists), 0);
    EXPECT_EQ(platform::file_access(path("READ-ONLY").c_str(), platform::access_write), -1);
    EXPECT_EQ(platform::file_access(path("writable").c_str(), platform::access_write), 0);
    EXPECT_EQ(platform::file_access(path("missing").c_str(), platform::access_exists), -1);
    EXPECT_EQ(platform::file_access(path("missing").c_str(), platform::access_read), -1);
    // An empty path names nothing, not the current directory.
    EXPECT_EQ(platform::file_access("", platform::access_exists), -1);
}

TEST_F(paths, a_name_in_any_case_finds_the_file_and_keeps_its_spelling) {
    make_directory("Data");
    write_file("Data/EXTENDED.DAT", "blocks");
    // Both the directory and the file are spelt in another case than on disk, and the separators
    // are backslashes, so each part of the path has to be resolved.
    const std::string blind = root() + "\\DATA\\extended.dat";
    EXPECT_EQ(platform::file_access(blind.c_str(), platform::access_exists), 0);
    platform::stream* s = platform::open_shared(blind.c_str(), "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    // Room for the six bytes of the contents and no terminator, so only the count is checked.
    char bytes[6];
    EXPECT_EQ(platform::stream_read(bytes, 1, 6, s), 6u);
    platform::stream_close(s);
    EXPECT_EQ(disk_name(blind), "EXTENDED.DAT");
    // Forward slashes lead to the same entry, and the name reported is again the one on disk.
    EXPECT_EQ(disk_name(root() + "/data/Extended.Dat"), "EXTENDED.DAT");
    // A file that is not there keeps the spelling given.
    EXPECT_EQ(disk_name(root() + "\\DATA\\extended.new"), "extended.new");
    // A rename keeps the spelling it is given; the directory is found as it is.
    ASSERT_EQ(platform::rename_file(blind.c_str(), (root() + "\\data\\Extended.Old").c_str()), 0);
    EXPECT_EQ(names_in("Data"), std::vector<std::string>{"Extended.Old"});
}

TEST_F(paths, a_mapped_drive_stands_for_its_directory) {
    make_directory("BOARD");
    make_directory("BOARD/DATA");
    write_file("BOARD/DATA/FBASES.DAT", "areas");
    write_file("BOARD/RENEGADE.EXE", "exe");
    // The value ends in a separator, which must not upset the joining with the rest of the path.
    set_env("VELTRASK_DRIVE_Q", path("BOARD/").c_str());
    // The drive letter counts in either case and both slashes separate. A path with no slash after
    // the colon, such as Q:RENEGADE.EXE, also starts from the mapped directory.
    for (const char* dos_path : {"Q:\\DATA\\FBASES.DAT", "q:\\data\\fbases.dat", "Q:/DATA/FBASES.DAT",
                                 "Q:DATA\\FBASES.DAT", "Q:RENEGADE.EXE", "Q:\\RENEGADE.EXE"}) {
        EXPECT_EQ(platform::file_access(dos_path, platform::access_exists), 0) << dos_path;
    }
    EXPECT_EQ(platform::file_access("Q:\\DATA", platform::access_exists), 0);
    EXPECT_EQ(platform::file_access("Q:\\DATA\\NONE.DAT", platform::access_exists), -1);
    EXPECT_EQ(disk_name("q:\\data\\fbases.dat"), "FBASES.DAT");
    // A new file made through the mapping lies in the mapped directory.
    platform::stream* s = platform::open_shared("Q:\\DATA\\extended.new", "wb", platform::deny_read_write);
    ASSERT_NE(s, nullptr);
    platform::stream_close(s);
    // The names are sorted by character code, where capitals come before small letters, so
    // FBASES.DAT precedes extended.new.
    EXPECT_EQ(names_in("BOARD/DATA"), (std::vector<std::string>{"FBASES.DAT", "extended.new"}));
}

TEST_F(paths, a_created_file_takes_the_given_spelling_unless_a_match_exists) {
    make_directory("Data");
    set_env("VELTRASK_DRIVE_D", root().c_str());

    platform::stream* created = platform::open_shared("D:\\DATA\\extended.new", "wb", platform::deny_read_write);
    ASSERT_NE(created, nullptr);
    // The first stream denies all sharing, so it must be closed before the same file can be opened
    // again.
    EXPECT_EQ(platform::stream_close(created), 0);
    // Directory and file are both spelt differently now. The open must settle on the existing
    // extended.new instead of making a second file beside it, which a case-sensitive file system
    // would allow.
    platform::stream* reused = platform::open_shared("D:\\data\\EXTENDED.NEW", "wb", platform::deny_read_write);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(platform::stream_close(reused), 0);

    EXPECT_EQ(names_in("Data"), std::vector<std::string>{"extended.new"});
}

TEST_F(search_path, dos_elements_split_at_semicolons_and_keep_drive_colons) {
    set_env("VELTRASK_DRIVE_D", root().c_str());
    // The list holds an empty element, D:\BBS, another empty one and D:. A split at colons would
    // tear the drive letters off.
    set_env("PATH", ";D:\\BBS;;D:");
    make_directory("BBS");
    write_file("RENEGADE.EXE", "");
    // BBS is still empty at this point, so the search passes over it and reaches the last element.
    // D: is joined to the name as it stands.
    EXPECT_EQ(search("PATH"), "D:RENEGADE.EXE") << "no backslash after a drive colon";

    write_file("BBS/RENEGADE.EXE", "");
    // Both directories have the file now, and D:\BBS stands earlier in the list than D:.
    EXPECT_EQ(search("PATH"), "D:\\BBS\\RENEGADE.EXE") << "elements are tried in order";
}

TEST_F(search_path, variable_name_ignores_case_and_unset_gives_empty) {
    write_file("RENEGADE.EXE", "");
    // Where variable names are case-sensitive, PATH and path are two variables. PATH is removed
    // first so that only the lower-case one can supply the answer.
    set_env("PATH", nullptr);
    set_env("RENEGADE", nullptr);
    set_env("path", root().c_str());
    // An element of the list is joined to the name with a backslash on every platform, even when
    // the root itself is written with slashes.
    EXPECT_EQ(search("PATH"), root() + "\\RENEGADE.EXE");
    EXPECT_EQ(search("RENEGADE"), "");

    set_env("RENEGADE", "");
    // A variable that is set but empty gives the same result as one that is unset.
    EXPECT_EQ(search("RENEGADE"), "");
}

TEST_F(search_path, candidate_longer_than_buffer_is_skipped) {
    make_directory("a-directory-whose-name-is-long-enough");
    make_directory("b");
    write_file("a-directory-whose-name-is-long-enough/RENEGADE.EXE", "");
    write_file("b/RENEGADE.EXE", "");
    // The directory with the long name comes first, so it would win if its candidate fitted.
    set_env("PATH", (path("a-directory-whose-name-is-long-enough") + ";" + path("b")).c_str());

    const std::string expected = path("b") + "\\RENEGADE.EXE";
    char result[256];
    std::memset(result, '#', sizeof result);
    // The size passed is exactly the shorter candidate and its terminator. The longer one is
    // skipped without ending the search, and the next element is found.
    platform::search_path_var("RENEGADE.EXE", "PATH", result, expected.size() + 1);
    EXPECT_EQ(std::string(result), expected);
    // The array is larger than the size passed, and the filler behind that size must be untouched.
    for (std::size_t i = expected.size() + 1; i < sizeof result; ++i) ASSERT_EQ(result[i], '#') << "written past the buffer";

    std::memset(result, '#', sizeof result);
    // One byte less leaves no room for the terminator, so the shorter candidate is skipped too and
    // the result is an empty string, not a truncated path.
    platform::search_path_var("RENEGADE.EXE", "PATH", result, expected.size());
    EXPECT_EQ(std::string(result), "");
    for (std::size_t i = expected.size(); i < sizeof result; ++i) ASSERT_EQ(result[i], '#') << "written past the buffer";
}

TEST_F(search_path, current_directory_comes_first) {
    write_file("RENEGADE.EXE", "");
    change_directory(root());
    // No directory of this name was made, so a match can only come from the current directory.
    set_env("PATH", path("empty").c_str());
    // The current directory's match is a full path with the platform's own separator, unlike the
    // backslash that joins list elements.
    EXPECT_EQ(search("PATH"), path("RENEGADE.EXE"));

    char result[128];
    platform::search_path_var(".\\renegade.exe", "PATH", result, sizeof result);
    EXPECT_STREQ(result, ".\\renegade.exe") << "a name that says where it is stays as given";

    // Four bytes hold three characters and the terminator, too few for the full path.
    platform::search_path_var("RENEGADE.EXE", "PATH", result, 4);
    EXPECT_STREQ(result, "") << "the current directory does not fit either";
}

TEST_F(search_path, the_current_directory_then_each_element_of_a_semicolon_list) {
    make_directory("here");
    make_directory("one");
    make_directory("two");
    make_directory("three");
    write_file("two/RENEGADE.EXE", "2");
    write_file("three/RENEGADE.EXE", "3");
    // This directory is still empty, so the first searches go on to the list.
    change_directory(path("here"));
    char found[128];
    // A drive letter's colon never separates; an empty element is skipped.
    set_env("RENEGADE", (path("one") + ";;" + path("two") + "\\;" + path("three")).c_str());
    platform::search_path_var("renegade.exe", "RENEGADE", found, sizeof found);
    // Directory one lacks the file and two stands before three. The backslash that already ends
    // the element is not doubled, and the file name keeps the spelling asked for, not the one on
    // disk.
    EXPECT_EQ(std::string(found), path("two") + "\\renegade.exe");
    platform::search_path_var("RENEGADE.EXE", "renegade", found, sizeof found);  // the name in any case
    EXPECT_EQ(std::string(found), path("two") + "\\RENEGADE.EXE");
    // The current directory comes first, named in full.
    write_file("here/RENEGADE.EXE", "h");
    // The variable is unchanged, so only the new file in the current directory can alter the
    // answer.
    platform::search_path_var("RENEGADE.EXE", "RENEGADE", found, sizeof found);
    EXPECT_EQ(std::string(found), path("here/RENEGADE.EXE"));
    // Nothing found: an empty result; a candidate too long for the buffer is skipped.
    platform::search_path_var("RENEGADE.DAT", "RENEGADE", found, sizeof found);
    EXPECT_EQ(std::string(found), "");
    // The file name alone has 12 characters, so no candidate fits in 8 bytes, whichever directory
    // it comes from.
    char small[8];
    platform::search_path_var("RENEGADE.EXE", "RENEGADE", small, sizeof small);
    EXPECT_EQ(std::string(small), "");
    set_env("RENEGADE", nullptr);
    platform::search_path_var("X.EXE", "RENEGADE", found, sizeof found);
    EXPECT_EQ(std::string(found), "");
}

}  // namespace
}  // namespace file_services_tests
