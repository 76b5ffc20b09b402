// EXTENDED.DAT through a read-only mapping on Win32 (the cases of every
// platform are tests/file_services): a fall-back where the view cannot be
// made, a file cut short behind Windows's back, and a page that cannot be
// read turned into a failed copy instead of a crash.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/file_services.h"
#include "platform/win32/file_view.h"
#include "platform/win32/syscalls.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using win32_file_view = win32_test;

// The mapping's second step failing (a failed CreateFileMappingW is a case
// of every platform, in tests/file_services).
TEST_F(win32_file_view, without_a_view_of_the_mapping_the_stream_still_reads) {
    write_file("EXTENDED.DAT", "0123456789");
    platform::win32::fail_once_after(platform::win32::call::map_view_of_file, 0, ERROR_NOT_ENOUGH_MEMORY);
    platform::stream* s = platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(platform::stream_view(s), nullptr);
    char bytes[10];
    EXPECT_EQ(platform::stream_read(bytes, 1, 10, s), 10u);
    EXPECT_EQ(platform::stream_close(s), 0);
}

// Wine's name of a Windows path on the Unix side; empty outside wine.
std::string unix_name_of(const std::string& path) {
    using unix_name_function = char* (*)(const wchar_t*);
    const auto function = reinterpret_cast<unix_name_function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (function == nullptr) return {};
    std::wstring wide(path.begin(), path.end());
    char* name = function(wide.c_str());
    if (name == nullptr) return {};
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Cuts the file short from outside Windows's rules: a Unix program, which
// wine starts like any other. False where that cannot be done.
bool cut_from_unix(const std::string& path, std::int64_t length) {
    const std::string unix_name = unix_name_of(path);
    if (unix_name.empty() || GetFileAttributesA("Z:\\usr\\bin\\truncate") == INVALID_FILE_ATTRIBUTES) return false;
    std::string command = "Z:\\usr\\bin\\truncate -s " + std::to_string(length) + " \"" + unix_name + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created))
        return false;
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
    // Wine does not wait for a Unix program's end: the file's length tells.
    for (int tries = 0; tries < 600; ++tries) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0 &&
            data.nFileSizeLow == length)
            return true;
        Sleep(50);
    }
    return false;
}

// Windows refuses to cut a file short while a view of it exists. A program
// outside its rules (another machine on a network share; a Unix program
// beside wine) can do it all the same, and then the copy of the lost part
// fails instead of ending the process.
TEST_F(win32_file_view, a_file_cut_short_after_mapping_is_a_failed_copy) {
    write_file("EXTENDED.DAT", std::string(3 * 65536, 'x'));
    platform::stream* s = platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    const platform::file_view* view = platform::stream_view(s);
    ASSERT_NE(view, nullptr);
    HANDLE other = CreateFileA(path("EXTENDED.DAT").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at;
    at.QuadPart = 100;
    ASSERT_TRUE(SetFilePointerEx(other, at, nullptr, FILE_BEGIN));
    EXPECT_FALSE(SetEndOfFile(other));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_USER_MAPPED_FILE));
    CloseHandle(other);

    char piece[4096];
    if (!cut_from_unix(path("EXTENDED.DAT"), 100)) {
        platform::stream_close(s);
        GTEST_SKIP() << "no Unix program to cut the file with (not under wine)";
    }
    EXPECT_EQ(platform::view_copy(view, 0, piece, 100), 0);
    EXPECT_EQ(platform::view_copy(view, 2 * 65536, piece, sizeof piece), -1);
    EXPECT_EQ(platform::view_copy(view, 65536, piece, 10), -1);
    platform::stream_close(s);
}

// The guard itself, on memory that faults for certain: reserved pages that
// were never committed. A fault outside a copy is not taken for one.
TEST_F(win32_file_view, a_page_that_faults_during_a_copy_fails_the_copy) {
    void* reserved = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(reserved, nullptr);
    void* committed = VirtualAlloc(reserved, 4096, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_EQ(committed, reserved);
    std::memset(committed, 'k', 4096);
    platform::win32::install_view_guard();
    const platform::file_view view{static_cast<const unsigned char*>(reserved), 65536};
    char piece[8192];
    EXPECT_EQ(platform::view_copy(&view, 0, piece, 4096), 0);
    EXPECT_EQ(piece[4095], 'k');
    EXPECT_EQ(platform::view_copy(&view, 0, piece, sizeof piece), -1);
    EXPECT_EQ(platform::view_copy(&view, 20000, piece, 10), -1);
    // After a caught fault the next copy works as before.
    EXPECT_EQ(platform::view_copy(&view, 100, piece, 100), 0);
    VirtualFree(reserved, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace win32_tests
