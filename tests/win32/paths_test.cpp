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

// One listing of a folder answers every spelling asked of it while the
// folder is unchanged: the run's own creates, renames and deletes are
// entered as they happen, so they cost no listing; a change the layer did
// not make (here a rename in another letter case, with the folder's time
// moved past any tick of the clock) is found by a fresh listing.
TEST_F(win32_paths, a_folder_listed_once_answers_every_spelling_until_another_program_changes_it) {
    using platform::win32::call;
    using platform::win32::call_count;
    make_directory("DATA");
    for (const char* name : {"GENERAL.DIR", "Games.Dir", "UTILS.DIR"}) write_file(std::string("DATA\\") + name, name);
    const std::string data = root() + "\\DATA\\";
    EXPECT_EQ(disk_name(data + "general.dir"), "GENERAL.DIR");
    EXPECT_EQ(disk_name(data + "GAMES.DIR"), "Games.Dir");
    EXPECT_EQ(disk_name(data + "utils.dir"), "UTILS.DIR");
    EXPECT_EQ(call_count(call::find_first_file), 1);

    platform::stream* made = platform::open_shared((data + "Games.New").c_str(), "wb", platform::deny_read_write);
    ASSERT_NE(made, nullptr);
    platform::stream_close(made);
    ASSERT_EQ(platform::rename_file((data + "GENERAL.DIR").c_str(), (data + "General.Old").c_str()), 0);
    ASSERT_EQ(platform::delete_file((data + "UTILS.DIR").c_str()), 0);
    EXPECT_EQ(disk_name(data + "GAMES.NEW"), "Games.New");
    EXPECT_EQ(disk_name(data + "GENERAL.OLD"), "General.Old");
    EXPECT_EQ(disk_name(data + "general.dir"), "general.dir");
    EXPECT_EQ(disk_name(data + "utils.dir"), "utils.dir");
    // Names the folder lacks are looked for in one fresh listing each.
    EXPECT_EQ(call_count(call::find_first_file), 3);

    const std::wstring folder(data.begin(), data.end());
    ASSERT_TRUE(DeleteFileW((folder + L"Games.Dir").c_str()));
    write_file("DATA\\GAMES.DIR", "games");
    const HANDLE directory = CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(directory, INVALID_HANDLE_VALUE);
    const FILETIME long_ago = {0x12345678, 0x01d00000};
    EXPECT_TRUE(SetFileTime(directory, nullptr, nullptr, &long_ago));
    CloseHandle(directory);
    EXPECT_EQ(disk_name(data + "games.dir"), "GAMES.DIR");
}

}  // namespace
}  // namespace win32_tests
