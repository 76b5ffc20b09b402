// Streams on Win32: the share modes as Windows enforces them, within this
// process and against another one; buffered reading and writing; a failure
// kept.
#include <string>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using platform::deny_none;
using platform::deny_read_write;

class streams_test : public win32_test {};

struct sharing_case {
    const char* first_mode;
    int first_sharing;
    const char* second_mode;
    int second_sharing;
    bool second_opens;
};

// Deny none lets others read and write; deny read and write lets nobody in,
// and is let in by nobody who is already there.
TEST_F(streams_test, a_second_open_is_let_in_only_where_both_share) {
    const sharing_case cases[] = {
        {"rb", deny_none, "rb", deny_none, true},
        {"rb", deny_none, "r+b", deny_none, true},
        {"r+b", deny_none, "rb", deny_none, true},
        {"rb", deny_none, "rb", deny_read_write, false},
        {"rb", deny_read_write, "rb", deny_none, false},
        {"r+b", deny_read_write, "rb", deny_read_write, false},
        {"rb", deny_none, "wb", deny_read_write, false},
    };
    for (const sharing_case& c : cases) {
        write_file("AREA.DIR", "live bytes");
        platform::stream* first = platform::open_shared(path("AREA.DIR").c_str(), c.first_mode, c.first_sharing);
        ASSERT_NE(first, nullptr);
        platform::stream* second = platform::open_shared(path("AREA.DIR").c_str(), c.second_mode, c.second_sharing);
        EXPECT_EQ(second != nullptr, c.second_opens)
            << c.first_mode << "/" << c.first_sharing << " then " << c.second_mode << "/" << c.second_sharing;
        if (second != nullptr) platform::stream_close(second);
        platform::stream_close(first);
        // A refused "wb" never cut the file.
        EXPECT_EQ(read_file("AREA.DIR"), "live bytes");
    }
}

// What any other program meets while the run holds a file with deny read
// and write: every open fails, also one for writing that itself shares
// everything, and the file keeps its bytes.
TEST_F(streams_test, an_exclusive_stream_keeps_out_every_other_open) {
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

// What a running BBS does to the run: a file it holds open with no sharing
// stops every open; one it holds sharing reads and writes stops only the
// exclusive one. Neither empties the file.
TEST_F(streams_test, a_file_that_another_process_holds_fails_the_open) {
    write_file("GENERAL.DIR", "records");
    {
        holder_process holder;
        ASSERT_TRUE(holder.start("open-exclusive", path("GENERAL.DIR")));
        EXPECT_EQ(platform::open_shared(path("GENERAL.DIR").c_str(), "rb", deny_none), nullptr);
        EXPECT_EQ(platform::open_shared(path("GENERAL.DIR").c_str(), "wb", deny_read_write), nullptr);
    }
    {
        holder_process holder;
        ASSERT_TRUE(holder.start("open-none", path("GENERAL.DIR")));
        EXPECT_EQ(platform::open_shared(path("GENERAL.DIR").c_str(), "r+b", deny_read_write), nullptr);
        platform::stream* shared = platform::open_shared(path("GENERAL.DIR").c_str(), "rb", deny_none);
        EXPECT_NE(shared, nullptr);
        platform::stream_close(shared);
    }
    EXPECT_EQ(read_file("GENERAL.DIR"), "records");
    // Once the holder has ended, the file is free again.
    platform::stream* s = platform::open_shared(path("GENERAL.DIR").c_str(), "r+b", deny_read_write);
    EXPECT_NE(s, nullptr);
    platform::stream_close(s);
}

TEST_F(streams_test, modes_keep_their_meaning) {
    EXPECT_EQ(platform::open_shared(path("none.dat").c_str(), "rb", deny_none), nullptr);
    EXPECT_EQ(platform::open_shared(path("none.dat").c_str(), "r+b", deny_none), nullptr);
    EXPECT_EQ(names_in(), std::vector<std::string>{});
    write_file("old.dat", "0123456789");
    platform::stream* cut = platform::open_shared(("  " + path("old.dat")).c_str(), "wb", deny_read_write);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(platform::stream_close(cut), 0);
    EXPECT_EQ(read_file("old.dat"), "");
    write_file("locked.dat", "x");
    make_read_only("locked.dat");
    EXPECT_EQ(platform::open_shared(path("locked.dat").c_str(), "r+b", deny_none), nullptr);
    EXPECT_EQ(platform::open_shared(path("locked.dat").c_str(), "wb", deny_none), nullptr);
    platform::stream* reader = platform::open_shared(path("locked.dat").c_str(), "rb", deny_none);
    EXPECT_NE(reader, nullptr);
    platform::stream_close(reader);
    EXPECT_EQ(platform::open_shared(root().c_str(), "rb", deny_none), nullptr);  // a directory
    EXPECT_EQ(platform::open_shared(path("x.dat").c_str(), "a", deny_none), nullptr);
    EXPECT_EQ(platform::open_shared(path("x.dat").c_str(), "wb", 0), nullptr);
}

// Pieces of every size around the buffer's, written, then read back at
// positions within and beyond what was read ahead.
TEST_F(streams_test, bytes_come_back_exactly_through_the_buffer) {
    std::string expected;
    platform::stream* out = platform::open_shared(path("EXTENDED.DAT").c_str(), "wb", deny_read_write);
    ASSERT_NE(out, nullptr);
    for (std::size_t size : {1u, 50u, 4095u, 4096u, 4097u, 9000u, 3u}) {
        const std::string piece(size, static_cast<char>('a' + size % 26));
        ASSERT_EQ(platform::stream_write(piece.data(), 1, piece.size(), out), piece.size());
        expected += piece;
    }
    EXPECT_EQ(platform::stream_tell(out), static_cast<std::int32_t>(expected.size()));
    ASSERT_EQ(platform::stream_close(out), 0);
    EXPECT_EQ(read_file("EXTENDED.DAT"), expected);

    platform::stream* in = platform::open_shared(path("EXTENDED.DAT").c_str(), "r+b", deny_read_write);
    ASSERT_NE(in, nullptr);
    char two[2];
    ASSERT_EQ(platform::stream_read(two, 2, 1, in), 1u);
    for (std::int32_t at : {4100, 10, 20000, 0}) {
        ASSERT_EQ(platform::stream_seek(in, at, platform::seek_start), 0);
        char byte = 0;
        ASSERT_EQ(platform::stream_read(&byte, 1, 1, in), 1u) << at;
        EXPECT_EQ(byte, expected[static_cast<std::size_t>(at)]) << at;
    }
    // A write after reading lands where the stream stands.
    ASSERT_EQ(platform::stream_write("ZZ", 1, 2, in), 2u);
    ASSERT_EQ(platform::stream_seek(in, -2, platform::seek_end), 0);
    char tail[3] = {};
    EXPECT_EQ(platform::stream_read(tail, 1, 3, in), 2u);  // end of file is no error
    EXPECT_FALSE(platform::stream_failed(in));
    EXPECT_EQ(platform::stream_seek(in, -1, platform::seek_start), -1);
    EXPECT_TRUE(platform::stream_failed(in));
    EXPECT_EQ(platform::stream_close(in), -1);  // the failure is kept to the end
    expected.replace(1, 2, "ZZ");
    EXPECT_EQ(read_file("EXTENDED.DAT"), expected);
}

TEST_F(streams_test, a_sync_reaches_the_file_and_a_failed_flush_is_kept) {
    // Shared, so that the test can read the file meanwhile.
    platform::stream* out = platform::open_shared(path("extended.new").c_str(), "wb", deny_none);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(platform::stream_write("abc", 1, 3, out), 3u);
    EXPECT_EQ(platform::stream_start_writeback(out), 0);
    EXPECT_EQ(platform::stream_sync(out), 0);
    EXPECT_EQ(read_file("extended.new"), "abc");
    platform::win32::fail_once_after(platform::win32::call::flush_file_buffers, 0, ERROR_IO_DEVICE);
    EXPECT_EQ(platform::stream_sync(out), -1);
    EXPECT_TRUE(platform::stream_failed(out));
    EXPECT_EQ(platform::stream_close(out), -1);
}

TEST_F(streams_test, a_stream_stamp_tells_the_file_and_its_change) {
    write_file("FBASES.DAT", "12345");
    platform::stream* s = platform::open_shared(path("fbases.dat").c_str(), "r+b", deny_read_write);
    ASSERT_NE(s, nullptr);
    platform::file_stamp by_stream;
    platform::file_stamp by_path;
    ASSERT_EQ(platform::stream_stamp(s, &by_stream), 0);
    ASSERT_EQ(platform::file_stamp_of(path("FBASES.DAT").c_str(), &by_path), 0);
    EXPECT_EQ(by_stream, by_path);
    EXPECT_EQ(by_stream.size, 5);
    ASSERT_EQ(platform::stream_write("678", 1, 3, s), 3u);
    ASSERT_EQ(platform::stream_seek(s, 0, platform::seek_end), 0);
    ASSERT_EQ(platform::stream_stamp(s, &by_stream), 0);  // the buffer is written out first
    EXPECT_EQ(by_stream.size, 5);
    platform::stream_close(s);
    platform::file_stamp other;
    write_file("OTHER.DAT", "12345");
    ASSERT_EQ(platform::file_stamp_of(path("OTHER.DAT").c_str(), &other), 0);
    EXPECT_NE(other.inode, by_path.inode);
    platform::file_stamp directory;
    EXPECT_EQ(platform::file_stamp_of((root() + "\\.").c_str(), &directory), 0);
    EXPECT_EQ(platform::file_stamp_of(path("gone").c_str(), &directory), -1);
}

// A new file takes the hidden and system attributes of the live file it is
// to replace, through its handle; a failure to set them fails its stream.
TEST_F(streams_test, a_new_file_takes_the_live_file_s_attributes_and_a_failure_fails_its_stream) {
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

}  // namespace
}  // namespace win32_tests
