// Paths on Win32: names found in any letter case with their spelling on
// disk kept, drives mapped by VELTRASK_DRIVE_X, and PATH and RENEGADE as
// ';' lists.
#include <string>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "platform/win32/test_reset.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

class paths_test : public win32_test {};

std::string disk_name(const std::string& path) {
    char name[platform::search_name_size];
    return platform::disk_name_of(path.c_str(), name, sizeof name) == 0 ? name : "<failed>";
}

TEST_F(paths_test, a_name_in_any_case_finds_the_file_and_keeps_its_spelling) {
    make_directory("Data");
    write_file("Data\\EXTENDED.DAT", "blocks");
    const std::string blind = root() + "\\DATA\\extended.dat";
    EXPECT_EQ(platform::file_access(blind.c_str(), platform::access_exists), 0);
    platform::stream* s = platform::open_shared(blind.c_str(), "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    char bytes[6];
    EXPECT_EQ(platform::stream_read(bytes, 1, 6, s), 6u);
    platform::stream_close(s);
    EXPECT_EQ(disk_name(blind), "EXTENDED.DAT");
    EXPECT_EQ(disk_name(root() + "/data/Extended.Dat"), "EXTENDED.DAT");
    // A file that is not there keeps the spelling given.
    EXPECT_EQ(disk_name(root() + "\\DATA\\extended.new"), "extended.new");
    EXPECT_EQ(disk_name(root() + "\\DATA\\*.DAT"), "<failed>");
    // A rename keeps the spelling it is given; the directory is found as it is.
    ASSERT_EQ(platform::rename_file(blind.c_str(), (root() + "\\data\\Extended.Old").c_str()), 0);
    EXPECT_EQ(names_in("Data"), std::vector<std::string>{"Extended.Old"});
}

// Wine on a case-insensitive share (an SMB mount) answers a search for an
// exact name with the name as given, without looking at the directory;
// only a search with a wildcard lists the entries as they are spelled.
HANDLE WINAPI find_as_a_blind_share_does(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
    const std::wstring text = pattern;
    if (text.find_first_of(L"*?") != std::wstring::npos) return FindFirstFileW(pattern, found);
    const HANDLE search = FindFirstFileW(pattern, found);
    if (search == INVALID_HANDLE_VALUE) return search;
    const std::wstring given = text.substr(text.find_last_of(L"\\") + 1);
    given.copy(found->cFileName, given.size());
    found->cFileName[given.size()] = L'\0';
    return search;
}

TEST_F(paths_test, the_spelling_on_disk_is_found_where_an_exact_search_echoes_the_name) {
    make_directory("DATA");
    write_file("DATA\\EXTENDED.DAT", "blocks");
    write_file("DATA\\EXTENDED.DA1", "other");
    platform::win32::syscalls().find_first_file = find_as_a_blind_share_does;
    const std::string found = disk_name(root() + "\\DATA\\extended.dat");
    const std::string missing = disk_name(root() + "\\DATA\\extended.new");
    platform::win32::reset_for_tests();
    EXPECT_EQ(found, "EXTENDED.DAT");
    EXPECT_EQ(missing, "extended.new");
}

TEST_F(paths_test, a_mapped_drive_stands_for_its_directory) {
    make_directory("BOARD");
    make_directory("BOARD\\DATA");
    write_file("BOARD\\DATA\\FBASES.DAT", "areas");
    write_file("BOARD\\RENEGADE.EXE", "exe");
    set_env("VELTRASK_DRIVE_Q", (root() + "\\BOARD\\").c_str());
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
    EXPECT_EQ(names_in("BOARD\\DATA"), (std::vector<std::string>{"FBASES.DAT", "extended.new"}));
}

TEST_F(paths_test, access_write_fails_only_on_a_read_only_file) {
    write_file("RENEGADE.DAT", "r");
    make_directory("AREAS");
    EXPECT_EQ(platform::file_access(path("RENEGADE.DAT").c_str(), platform::access_write), 0);
    make_read_only("RENEGADE.DAT");
    EXPECT_EQ(platform::file_access(path("RENEGADE.DAT").c_str(), platform::access_read), 0);
    EXPECT_EQ(platform::file_access(path("RENEGADE.DAT").c_str(), platform::access_write), -1);
    EXPECT_EQ(platform::file_access(path("AREAS").c_str(), platform::access_write), 0);
    EXPECT_EQ(platform::file_access("", platform::access_exists), -1);
}

TEST_F(paths_test, the_search_takes_the_current_directory_then_each_element_of_a_semicolon_list) {
    make_directory("here");
    make_directory("one");
    make_directory("two");
    make_directory("three");
    write_file("two\\RENEGADE.EXE", "2");
    write_file("three\\RENEGADE.EXE", "3");
    change_directory(path("here"));
    char found[128];
    // A drive letter's colon never separates; an empty element is skipped.
    set_env("RENEGADE", (path("one") + ";;" + path("two") + "\\;" + path("three")).c_str());
    platform::search_path_var("renegade.exe", "RENEGADE", found, sizeof found);
    EXPECT_EQ(std::string(found), path("two") + "\\renegade.exe");
    platform::search_path_var("RENEGADE.EXE", "renegade", found, sizeof found);  // the name in any case
    EXPECT_EQ(std::string(found), path("two") + "\\RENEGADE.EXE");
    // The current directory comes first, named in full.
    write_file("here\\RENEGADE.EXE", "h");
    platform::search_path_var("RENEGADE.EXE", "RENEGADE", found, sizeof found);
    EXPECT_EQ(std::string(found), path("here") + "\\RENEGADE.EXE");
    // Nothing found: an empty result; a candidate too long for the buffer is skipped.
    platform::search_path_var("RENEGADE.DAT", "RENEGADE", found, sizeof found);
    EXPECT_EQ(std::string(found), "");
    char small[8];
    platform::search_path_var("RENEGADE.EXE", "RENEGADE", small, sizeof small);
    EXPECT_EQ(std::string(small), "");
    set_env("RENEGADE", nullptr);
    platform::search_path_var("X.EXE", "RENEGADE", found, sizeof found);
    EXPECT_EQ(std::string(found), "");
}

}  // namespace
}  // namespace win32_tests
