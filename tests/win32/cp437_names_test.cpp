// Names outside ASCII on Win32: the program's paths are code page 437, as
// Renegade wrote them under DOS, so byte 0x9A names Ü (U+00DC), not the š
// of the ANSI code page; what Windows hands back (a folder's names, the
// environment, the current directory) comes back in code page 437 too.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

// ÜBER and ÄRGER as FBASES.DAT holds them, and as Windows spells them.
const std::string uber = "\x9A" "BER";
const std::wstring wide_uber = L"\u00DC" L"BER";
const std::string aerger = "\x8E" "RGER";
const std::wstring wide_aerger = L"\u00C4" L"RGER";

class cp437_names_test : public win32_test {
protected:
    std::wstring wide_path(const std::wstring& name) const {
        return std::wstring(root().begin(), root().end()) + L"\\" + name;
    }
    void write_wide(const std::wstring& name) const {
        const HANDLE file = CreateFileW(wide_path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    // The names in a folder below the test's one, in UTF-16 as Windows holds them.
    std::vector<std::wstring> wide_names_in(const std::wstring& folder) const {
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(wide_path(folder)))
            names.push_back(entry.path().filename().wstring());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Sets a variable to a value outside ASCII until the test ends: in the
    // Win32 environment and in the C library's copy, as a program starts with.
    void set_wide_env(const std::string& name, const std::wstring& value) {
        set_env(name, nullptr);  // put back (unset) when the test ends
        const std::wstring wide_name(name.begin(), name.end());
        ASSERT_TRUE(SetEnvironmentVariableW(wide_name.c_str(), value.c_str()));
        ASSERT_EQ(_wputenv_s(wide_name.c_str(), value.c_str()), 0);
    }
};

std::string disk_name(const std::string& path) {
    char name[platform::search_name_size];
    return platform::disk_name_of(path.c_str(), name, sizeof name) == 0 ? name : "<failed>";
}

TEST_F(cp437_names_test, a_board_name_finds_its_file_and_the_new_files_take_its_spelling) {
    ASSERT_TRUE(CreateDirectoryW(wide_path(wide_aerger).c_str(), nullptr));
    write_wide(wide_uber + L".DIR");
    write_wide(wide_aerger + L"\\" + wide_aerger + L".DIR");

    for (const std::string& dir : {path(uber + ".DIR"), path(uber + ".dir"), path(aerger + "\\" + aerger + ".DIR")}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(platform::file_access(dir.c_str(), platform::access_exists), 0);
        platform::stream* s = platform::open_shared(dir.c_str(), "rb", platform::deny_none);
        ASSERT_NE(s, nullptr);
        platform::stream_close(s);
    }
    EXPECT_EQ(disk_name(path(uber + ".dir")), uber + ".DIR");

    platform::stream* fresh = platform::open_shared(path(uber + ".NEW").c_str(), "wb", platform::deny_read_write);
    ASSERT_NE(fresh, nullptr);
    platform::stream_close(fresh);
    ASSERT_EQ(platform::rename_file(path(uber + ".DIR").c_str(), path(uber + ".OLD").c_str()), 0);
    EXPECT_EQ(wide_names_in(L""), (std::vector<std::wstring>{wide_aerger, wide_uber + L".NEW", wide_uber + L".OLD"}));

    std::vector<std::string> found;
    platform::search_record record;
    for (int result = platform::find_first_file(path("*.*").c_str(), platform::attribute_directory, &record);
         result == 0; result = platform::find_next_file(&record))
        found.push_back(record.name);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{aerger, uber + ".NEW", uber + ".OLD"}));
}

// Byte 0x80 is Ç in code page 437 (the € of the ANSI code page), and a
// name that code page 437 cannot spell is not found by a search: no path
// of the program could name it.
TEST_F(cp437_names_test, a_name_that_code_page_437_cannot_spell_is_left_out) {
    write_wide(L"\u00C7" L"A.DIR");
    write_wide(L"\u20AC" L"B.DIR");
    write_wide(L"\u0160" L"C.DIR");  // š, byte 0x9A of the ANSI code page
    EXPECT_EQ(platform::file_access(path("\x80" "A.DIR").c_str(), platform::access_exists), 0);
    EXPECT_EQ(platform::file_access(path("\x9A" "C.DIR").c_str(), platform::access_exists), -1);
    std::vector<std::string> found;
    platform::search_record record;
    for (int result = platform::find_first_file(path("*.DIR").c_str(), 0, &record); result == 0;
         result = platform::find_next_file(&record))
        found.push_back(record.name);
    EXPECT_EQ(found, std::vector<std::string>{"\x80" "A.DIR"});
}

// The folders the program learns from Windows join the names it reads from
// the board's files: a drive mapped to a folder named ÄRGER, and the
// current directory and RENEGADE= there.
TEST_F(cp437_names_test, folders_from_the_environment_and_the_current_directory_are_code_page_437) {
    ASSERT_TRUE(CreateDirectoryW(wide_path(wide_aerger).c_str(), nullptr));
    write_wide(wide_aerger + L"\\" + wide_uber + L".DIR");
    write_wide(wide_aerger + L"\\RENEGADE.EXE");

    set_wide_env("VELTRASK_DRIVE_Q", wide_path(wide_aerger));
    EXPECT_EQ(platform::file_access(("Q:\\" + uber + ".DIR").c_str(), platform::access_exists), 0);
    EXPECT_EQ(disk_name("Q:\\" + uber + ".dir"), uber + ".DIR");

    char found[128];
    set_wide_env("RENEGADE", wide_path(wide_aerger));
    platform::search_path_var("RENEGADE.EXE", "RENEGADE", found, sizeof found);
    EXPECT_EQ(std::string(found), path(aerger) + "\\RENEGADE.EXE");
    ASSERT_TRUE(SetCurrentDirectoryW(wide_path(wide_aerger).c_str()));
    platform::search_path_var((uber + ".DIR").c_str(), nullptr, found, sizeof found);
    EXPECT_EQ(std::string(found), path(aerger) + "\\" + uber + ".DIR");
    EXPECT_EQ(platform::file_access(found, platform::access_exists), 0);
}

}  // namespace
}  // namespace win32_tests
