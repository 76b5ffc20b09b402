// Streams on Win32 (the cases of every platform are tests/file_services):
// the share modes as Windows enforces them on any other program's open, and
// the attributes a new file takes from the live file it replaces.
#include <cstdint>
#include <string>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "platform/win32/test_reset.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using platform::deny_none;
using platform::deny_read_write;

struct win32_streams : win32_test {
    // The stamps of the file `name`: through a stream that denies others,
    // then by its path once the stream is closed.
    void stamp_both_ways(const char* name, platform::file_stamp& by_stream, platform::file_stamp& by_path) {
        platform::stream* s = open(name, "r+b", deny_read_write);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(platform::stream_stamp(s, &by_stream), 0);
        platform::stream_close(s);
        ASSERT_EQ(platform::file_stamp_of(path(name).c_str(), &by_path), 0);
    }
};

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

// A new file takes the hidden and system attributes of the live file it is
// to replace, through its handle; a failure to set them fails its stream.
TEST_F(win32_streams, a_new_file_takes_the_live_file_s_attributes_and_a_failure_fails_its_stream) {
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const auto wide = [this](const char* name) {
        std::wstring text;
        for (const char c : path(name)) text += static_cast<wchar_t>(c);
        return text;
    };
    write_file("AREA.DIR", "live bytes");
    ASSERT_TRUE(SetFileAttributesW(wide("AREA.DIR").c_str(), kept));
    platform::stream* live = platform::open_shared(path("AREA.DIR").c_str(), "rb", deny_none);
    platform::stream* made = platform::open_shared(path("AREA.NEW").c_str(), "wb", deny_read_write);
    platform::stream* failing = platform::open_shared(path("OTHER.NEW").c_str(), "wb", deny_read_write);
    ASSERT_TRUE(live != nullptr && made != nullptr && failing != nullptr);
    char holder[64];

    EXPECT_EQ(platform::stream_take_owner_and_mode(made, live, holder, sizeof holder), platform::owner_taken);
    EXPECT_EQ(GetFileAttributesW(wide("AREA.NEW").c_str()) & kept, kept);
    EXPECT_FALSE(platform::stream_failed(made));

    platform::win32::fail_once_after(platform::win32::call::set_file_information, 0, ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::stream_take_owner_and_mode(failing, live, holder, sizeof holder), -1);
    EXPECT_TRUE(platform::stream_failed(failing));
    EXPECT_EQ(platform::stream_failure(failing).cause, platform::failure_cause::access_denied);
    EXPECT_EQ(GetFileAttributesW(wide("OTHER.NEW").c_str()) & kept, 0u);

    for (platform::stream* s : {live, made, failing}) platform::stream_close(s);
}


// Stamps say which file it is as GetFileInformationByHandle does (the
// volume's serial number and the file index), yet ask the serial number of
// a volume only once, however many files, streams and paths are stamped:
// on wine each such ask is a round trip to another process. A failed ask
// fails the stamp; a volume with no serial number to give (wine's tmpfs
// mounts refuse the request as an unknown function) is volume 0.
TEST_F(win32_streams, stamps_tell_the_file_as_windows_does_and_ask_each_volume_once) {
    using platform::win32::call;
    using platform::win32::call_count;
    const char* const names[] = {"AREA1.DIR", "AREA2.DIR", "AREA3.DIR"};
    for (const char* name : names) write_file(name, name);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        platform::file_stamp by_stream, by_path;
        ASSERT_NO_FATAL_FAILURE(stamp_both_ways(name, by_stream, by_path));
        EXPECT_EQ(by_stream, by_path);

        const HANDLE file = CreateFileA(path(name).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        BY_HANDLE_FILE_INFORMATION windows;
        ASSERT_TRUE(GetFileInformationByHandle(file, &windows));
        CloseHandle(file);
        EXPECT_EQ(by_path.device, windows.dwVolumeSerialNumber);
        EXPECT_EQ(by_path.inode, (std::uint64_t{windows.nFileIndexHigh} << 32) | windows.nFileIndexLow);
        EXPECT_EQ(by_path.size, static_cast<std::int64_t>(std::string(name).size()));
    }
    platform::file_stamp directory;
    EXPECT_EQ(platform::file_stamp_of(path(".").c_str(), &directory), 0);
    EXPECT_EQ(call_count(call::get_volume_information), 1);

    for (const DWORD error : {DWORD{ERROR_NOT_READY}, DWORD{ERROR_INVALID_FUNCTION}}) {
        SCOPED_TRACE(error);
        platform::win32::reset_for_tests();
        platform::win32::fail_after(call::get_volume_information, 0, error);
        platform::file_stamp stamp;
        const int result = platform::file_stamp_of(path(names[0]).c_str(), &stamp);
        if (error == ERROR_INVALID_FUNCTION) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(stamp.device, 0u);
        } else {
            EXPECT_EQ(result, -1);
        }
    }
}

// The volume of a file is its folder's: stamping every file of a folder,
// by stream or by path, looks up the folder's volume path once. A
// directory may be the mount point of a volume of its own, which its files
// lie on too: the folder stamped itself is on the volume already found.
TEST_F(win32_streams, the_files_of_one_folder_look_up_their_volume_once) {
    using platform::win32::call;
    using platform::win32::call_count;
    const char* const names[] = {"AREA1.DIR", "AREA1.NEW", "AREA2.DIR", "AREA3.DIR"};
    for (const char* name : names) write_file(name, name);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        platform::file_stamp by_stream, by_path;
        ASSERT_NO_FATAL_FAILURE(stamp_both_ways(name, by_stream, by_path));
    }
    platform::file_stamp directory;
    EXPECT_EQ(platform::file_stamp_of(path(".").c_str(), &directory), 0);
    EXPECT_EQ(call_count(call::get_volume_path), 1);
}

// What the open asked of a file that it holds alone stands for the stamp,
// the length and the attributes taken right after it, until the stream
// moves a byte or has a view: then each is asked of the file again. A file
// the open cut short is asked again at once.
TEST_F(win32_streams, the_open_s_ask_serves_until_the_stream_moves_a_byte) {
    using platform::win32::call;
    using platform::win32::call_count;
    write_file("AREA.DIR", "records");
    write_file("OLD.NEW", "stale bytes");
    platform::file_stamp by_path;
    ASSERT_EQ(platform::file_stamp_of(path("AREA.DIR").c_str(), &by_path), 0);
    platform::stream* live = open("AREA.DIR", "r+b", deny_read_write);
    platform::stream* made = open("AREA.NEW", "wb", deny_read_write);
    platform::stream* cut = open("OLD.NEW", "wb", deny_read_write);
    ASSERT_TRUE(live != nullptr && made != nullptr && cut != nullptr);
    const int queries = call_count(call::query_file_information);
    const auto asked = [&] { return call_count(call::query_file_information) - queries; };

    platform::file_stamp stamp;
    ASSERT_EQ(platform::stream_stamp(live, &stamp), 0);
    EXPECT_EQ(stamp, by_path);
    ASSERT_EQ(platform::stream_stamp(live, &stamp), 0);
    ASSERT_EQ(platform::stream_seek(live, 0, platform::seek_end), 0);
    EXPECT_EQ(platform::stream_tell(live), 7);
    char holder[64];
    EXPECT_EQ(platform::stream_take_owner_and_mode(made, live, holder, sizeof holder), platform::owner_taken);
    EXPECT_EQ(asked(), 1) << "only which file it is, once";
    EXPECT_EQ(call_count(call::get_file_size), 0);

    ASSERT_EQ(platform::stream_stamp(cut, &stamp), 0);
    EXPECT_EQ(stamp.size, 0);
    ASSERT_EQ(platform::stream_write("new", 1, 3, made), 3u);
    ASSERT_EQ(platform::stream_stamp(made, &stamp), 0);
    EXPECT_EQ(stamp.size, 3) << "asked again once written";
    ASSERT_NE(platform::stream_view(live), nullptr);
    const int before_view_stamp = asked();
    ASSERT_EQ(platform::stream_stamp(live, &stamp), 0);
    EXPECT_EQ(asked(), before_view_stamp + 2) << "its times and its length asked again once it has a view";
    for (platform::stream* s : {live, made, cut}) EXPECT_EQ(platform::stream_close(s), 0);
}

}  // namespace
}  // namespace win32_tests
