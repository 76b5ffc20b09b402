// Streams on POSIX (the cases of every platform are tests/file_services):
// an open that fails at one of its steps leaves nothing behind, the sharing
// locks leave the board lock's byte free, a seek moves the descriptor only
// for a transfer elsewhere, a sharing lock is one call that the close
// drops, the open's stat serves until a byte moves, the kind of each sharing
// lock and the descriptor it is asked on, and a lock that a file server
// refuses.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/board/board_lock.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::call;

using posix_streams = platform_test;

TEST_F(posix_streams, failed_open_steps_release_the_descriptor) {
    write_file("file", "keep");
    for (const call step : {call::fstat, call::lock_range, call::ftruncate}) {
        platform::posix::reset_for_tests();
        platform::posix::fail_after(step, 0, EIO);
        EXPECT_EQ(open("file", "wb"), nullptr);
        EXPECT_EQ(platform::posix::call_count(call::close), 1);
    }
    EXPECT_EQ(read_file("file"), "keep") << "no cut without the lock";
    platform::posix::reset_for_tests();
    platform::stream* s = open("file", "rb");
    ASSERT_NE(s, nullptr) << "no lock was left behind";
    EXPECT_EQ(platform::stream_close(s), 0);
}

// A seek moves the descriptor only when a transfer follows it somewhere
// else than the descriptor stands: a length taken by a seek to the end and
// back and a sequential read from the start cost no lseek; a read after a
// seek elsewhere one, and its bytes are those of the new position.
TEST_F(posix_streams, a_seek_moves_the_descriptor_only_for_a_transfer_elsewhere) {
    write_file("file", "0123456789");
    platform::stream* s = open("file", "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    platform::posix::reset_for_tests();
    ASSERT_EQ(platform::stream_seek(s, 0, platform::seek_end), 0);
    EXPECT_EQ(platform::stream_tell(s), 10);
    ASSERT_EQ(platform::stream_seek(s, 0, platform::seek_start), 0);
    char bytes[4] = {};
    ASSERT_EQ(platform::stream_read(bytes, 1, 2, s), 2u);
    EXPECT_EQ(std::string(bytes, 2), "01");
    EXPECT_EQ(platform::posix::call_count(call::lseek), 0);

    ASSERT_EQ(platform::stream_seek(s, 7, platform::seek_start), 0) << "within the bytes read ahead";
    ASSERT_EQ(platform::stream_read(bytes, 1, 2, s), 2u);
    EXPECT_EQ(std::string(bytes, 2), "78");
    EXPECT_EQ(platform::posix::call_count(call::lseek), 0);

    platform::stream* out = open("out", "wb", platform::deny_none);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(platform::stream_write("abcdef", 1, 6, out), 6u);
    ASSERT_EQ(platform::stream_seek(out, 2, platform::seek_start), 0);
    EXPECT_EQ(platform::posix::call_count(call::lseek), 0) << "the written bytes went out, the descriptor stays";
    ASSERT_EQ(platform::stream_write("XY", 1, 2, out), 2u);
    ASSERT_EQ(platform::stream_close(out), 0);
    EXPECT_EQ(platform::posix::call_count(call::lseek), 1);
    EXPECT_EQ(read_file("out"), "abXYef");
    EXPECT_EQ(platform::stream_close(s), 0);
}

// The sharing lock is one call a stream: its close drops it with the
// descriptor, so another stream may lock the file exclusively at once;
// where the close fails, the lock is dropped by a call of its own.
TEST_F(posix_streams, a_sharing_lock_is_one_call_and_goes_with_the_close) {
    write_file("AREA.DIR", "records");
    for (const int sharing : {platform::deny_none, platform::deny_read_write}) {
        platform::posix::reset_for_tests();
        platform::stream* s = open("AREA.DIR", "rb", sharing);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(platform::stream_close(s), 0);
        EXPECT_EQ(platform::posix::call_count(call::lock_range), 1) << "sharing " << sharing;
        platform::stream* after = open("AREA.DIR", "r+b", platform::deny_read_write);
        EXPECT_NE(after, nullptr) << "the lock went with the close";
        if (after != nullptr) platform::stream_close(after);
    }
    // A close that fails may leave the descriptor open (as this stand-in
    // does): the lock goes all the same.
    platform::posix::reset_for_tests();
    platform::stream* s = open("AREA.DIR", "r+b", platform::deny_read_write);
    ASSERT_NE(s, nullptr);
    platform::posix::fail_after(call::close, 0, EIO);
    EXPECT_EQ(platform::stream_close(s), -1);
    platform::posix::reset_for_tests();
    platform::stream* after = open("AREA.DIR", "r+b", platform::deny_read_write);
    EXPECT_NE(after, nullptr) << "the lock went with the failed close";
    if (after != nullptr) platform::stream_close(after);
}

// The stat that the open takes stands for the stamp, the length and the
// owner taken right after it, until the stream moves a byte or has a view:
// then each is asked of the file again.
TEST_F(posix_streams, the_open_s_stat_serves_until_the_stream_moves_a_byte) {
    write_file("AREA.DIR", "records");
    platform::stream* live = open("AREA.DIR", "r+b", platform::deny_read_write);
    platform::stream* made = open("AREA.NEW", "wb", platform::deny_read_write);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(made, nullptr);
    platform::file_stamp by_path;
    ASSERT_EQ(platform::file_stamp_of(path("AREA.DIR").c_str(), &by_path), 0);
    platform::posix::reset_for_tests();
    platform::file_stamp stamp;
    ASSERT_EQ(platform::stream_stamp(live, &stamp), 0);
    EXPECT_EQ(stamp, by_path);
    ASSERT_EQ(platform::stream_seek(live, 0, platform::seek_end), 0);
    EXPECT_EQ(platform::stream_tell(live), 7);
    char holder[64];
    EXPECT_EQ(platform::stream_take_owner_and_mode(made, live, holder, sizeof holder), platform::owner_taken);
    EXPECT_EQ(platform::posix::call_count(call::fstat), 0);

    ASSERT_EQ(platform::stream_write("new", 1, 3, made), 3u);
    ASSERT_EQ(platform::stream_stamp(made, &stamp), 0);
    EXPECT_EQ(stamp.size, 3) << "asked again once written";
    EXPECT_EQ(platform::posix::call_count(call::fstat), 1);
    EXPECT_EQ(platform::stream_close(made), 0);

    // Once it has a view, the file is asked of again: another program, one
    // that takes no lock, may cut it short while the view is read.
    ASSERT_NE(platform::stream_view(live), nullptr);
    ASSERT_EQ(::truncate(path("AREA.DIR").c_str(), 0), 0);
    ASSERT_EQ(platform::stream_stamp(live, &stamp), 0);
    EXPECT_EQ(stamp.size, 0);
    EXPECT_EQ(platform::stream_close(live), 0);
}

// The board lock's byte lies past every stream's sharing lock: a stream of
// FBASES.DAT in any mode and the run's own board lock on it, in either
// order, never refuse each other, as they would where the sharing lock
// covered the whole file (as NFS and SMB make of an flock). On Windows a
// share mode covers the whole file.
TEST_F(posix_streams, streams_of_fbases_leave_the_board_lock_free) {
    write_file("FBASES.DAT", "areas");
    const std::string fbases = path("FBASES.DAT");
    for (const int sharing : {platform::deny_none, platform::deny_read_write}) {
        for (const char* mode : {"rb", "r+b"}) {
            for (const bool exclusive : {true, false}) {
                for (const bool stream_first : {true, false}) {
                    SCOPED_TRACE(std::string(mode) + ", sharing " + std::to_string(sharing) +
                                 (exclusive ? ", exclusive" : ", shared") + " board lock" +
                                 (stream_first ? " taken second" : " taken first"));
                    platform::byte_lock board;
                    platform::stream* s = nullptr;
                    if (stream_first) s = open("FBASES.DAT", mode, sharing);
                    EXPECT_EQ(platform::lock_byte(fbases.c_str(), repair::board_lock_offset, exclusive, &board),
                              platform::lock_taken);
                    if (!stream_first) s = open("FBASES.DAT", mode, sharing);
                    EXPECT_NE(s, nullptr);
                    if (s != nullptr) {
                        EXPECT_EQ(platform::stream_close(s), 0);
                    }
                    platform::unlock_byte(&board);
                }
            }
        }
    }
}

// Each sharing lock the streams asked for: its kind and the access of the
// descriptor it was asked on.
struct lock_request {
    short type;
    int access;
};
std::vector<lock_request> lock_requests;

// A file server that lets no one write `READONLY` (an export or share
// mounted read-only), whatever its permission bits say.
int open_refusing_writes(const char* path, int flags, mode_t mode) {
    if ((flags & O_ACCMODE) != O_RDONLY && std::string(path).ends_with("/READONLY")) {
        errno = EROFS;
        return -1;
    }
    return platform::posix::real_open(path, flags, mode);
}

int recording_lock_range(int fd, int command, struct flock* range) {
    if (range->l_type != F_UNLCK) lock_requests.push_back({range->l_type, fcntl(fd, F_GETFL) & O_ACCMODE});
    return fcntl(fd, command, range);
}

// A write lock only ever on a descriptor open for writing (NFS refuses any
// other with EBADF): a stream that only reads but denies others gets its
// descriptor opened for writing too, or, where the file cannot be written,
// a read lock.
TEST_F(posix_streams, a_write_lock_is_asked_only_on_a_descriptor_open_for_writing) {
    struct lock_case {
        const char* name;
        const char* mode;
        int sharing;
        short type;
        int access;
    };
    const lock_case cases[] = {
        {"FILE", "rb", platform::deny_none, F_RDLCK, O_RDONLY},
        {"FILE", "rb", platform::deny_read_write, F_WRLCK, O_RDWR},
        {"READONLY", "rb", platform::deny_read_write, F_RDLCK, O_RDONLY},
        {"READONLY", "rb", platform::deny_none, F_RDLCK, O_RDONLY},
        {"FILE", "r+b", platform::deny_none, F_RDLCK, O_RDWR},
        {"FILE", "r+b", platform::deny_read_write, F_WRLCK, O_RDWR},
        {"FILE", "wb", platform::deny_none, F_RDLCK, O_RDWR},
        {"FILE", "wb", platform::deny_read_write, F_WRLCK, O_RDWR},
    };
    write_file("READONLY", "keep");
    platform::posix::syscalls().open = open_refusing_writes;
    platform::posix::syscalls().lock_range = recording_lock_range;
    for (const lock_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode + ", sharing " + std::to_string(c.sharing));
        write_file("FILE", "contents");
        lock_requests.clear();
        platform::stream* s = open(c.name, c.mode, c.sharing);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(lock_requests.size(), 1u);
        EXPECT_EQ(lock_requests[0].type, c.type);
        EXPECT_EQ(lock_requests[0].access, c.access);
        EXPECT_EQ(platform::stream_write("x", 1, 1, s), std::strcmp(c.mode, "rb") == 0 ? 0u : 1u)
            << "a descriptor opened for writing does not make a stream that reads write";
        platform::stream_close(s);
    }
    EXPECT_EQ(read_file("READONLY"), "keep");
}

// A server that refuses the lock says EACCES (SMB) or EAGAIN (NFS): either
// is a file in use, for an open and for delete_file's probe alike.
TEST_F(posix_streams, a_lock_refused_with_eacces_or_eagain_is_a_file_in_use) {
    write_file("FILE", "contents");
    for (const int error : {EACCES, EAGAIN}) {
        SCOPED_TRACE(error);
        platform::posix::reset_for_tests();
        platform::posix::fail_once_after(call::lock_range, 0, error);
        EXPECT_EQ(open("FILE", "rb", platform::deny_none), nullptr);
        EXPECT_EQ(platform::last_failure().cause, platform::failure_cause::in_use);
        platform::posix::fail_once_after(call::lock_range, 0, error);
        EXPECT_EQ(platform::delete_file(path("FILE").c_str()), -1);
        EXPECT_EQ(platform::last_failure().cause, platform::failure_cause::in_use);
    }
    EXPECT_EQ(read_file("FILE"), "contents");
}

}  // namespace
}  // namespace platform_tests
