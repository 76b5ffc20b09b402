// Streams on Win32 (the cases of every platform are tests/file_services):
// the share modes as Windows enforces them on any other program's open.
#include <string>

#include "platform/file_services.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using platform::deny_read_write;

using win32_streams = win32_test;

// What any other program meets while the run holds a file with deny read
// and write: every open fails, also one for writing that itself shares
// everything, and the file keeps its bytes.
TEST_F(win32_streams, an_exclusive_stream_keeps_out_every_other_open) {
    write_file("AREA.DIR", "live bytes");
    std::wstring wide;
    for (const char c : path("AREA.DIR")) wide += static_cast<wchar_t>(c);
    for (const char* mode : {"rb", "r+b"}) {
        SCOPED_TRACE(mode);
        platform::stream* held = platform::open_shared(path("AREA.DIR").c_str(), mode, deny_read_write);
        ASSERT_NE(held, nullptr);
        for (const DWORD access : {DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ | GENERIC_WRITE}, DWORD{GENERIC_READ}}) {
            SCOPED_TRACE(access);
            const HANDLE other = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            const DWORD error = GetLastError();
            EXPECT_EQ(other, INVALID_HANDLE_VALUE);
            if (other != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                WriteFile(other, "x", 1, &written, nullptr);
                CloseHandle(other);
            } else {
                EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            }
        }
        EXPECT_EQ(platform::stream_close(held), 0);
        EXPECT_EQ(read_file("AREA.DIR"), "live bytes");
    }
}

}  // namespace
}  // namespace win32_tests
