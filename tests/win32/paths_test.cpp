// Paths on Win32 (the cases of every platform are tests/file_services): a
// wildcard, which no Windows file name holds, names nothing on disk; the
// spelling on disk is found where a search for the exact name echoes it.
#include <string>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "platform/win32/test_reset.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using win32_paths = win32_test;

TEST_F(win32_paths, a_wildcard_names_no_file_on_disk) {
    make_directory("Data");
    write_file("Data\\EXTENDED.DAT", "blocks");
    char name[platform::search_name_size];
    EXPECT_NE(platform::disk_name_of((root() + "\\DATA\\*.DAT").c_str(), name, sizeof name), 0);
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

std::string disk_name(const std::string& path) {
    char name[platform::search_name_size];
    return platform::disk_name_of(path.c_str(), name, sizeof name) == 0 ? name : "<failed>";
}

TEST_F(win32_paths, the_spelling_on_disk_is_found_where_an_exact_search_echoes_the_name) {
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

}  // namespace
}  // namespace win32_tests
