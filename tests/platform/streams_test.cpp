// Streams: open modes, buffered reading and writing with seek and tell, the
// sticky error flag (through the system-call seam), and sharing between
// processes.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/board/board_lock.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::call;

class streams_test : public platform_test {
protected:
    platform::stream* open(const std::string& name, const char* mode, int sharing = platform::deny_read_write) {
        return platform::open_shared(path(name).c_str(), mode, sharing);
    }
};

std::string pattern_of(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

TEST_F(streams_test, wb_cuts_and_reads_never_create) {
    write_file("EXISTING", "old contents");
    platform::stream* cut = platform::open_shared(("  " + path("existing")).c_str(), "wb", platform::deny_read_write);
    ASSERT_NE(cut, nullptr) << "leading blanks are skipped, the name matched ignoring case";
    EXPECT_EQ(platform::stream_close(cut), 0);
    EXPECT_EQ(read_file("EXISTING"), "");

    EXPECT_EQ(open("missing", "rb", platform::deny_none), nullptr);
    EXPECT_EQ(open("missing", "r+b"), nullptr);
    EXPECT_EQ(open("EXISTING", "a+"), nullptr) << "only rb, r+b and wb";
    EXPECT_EQ(names_in(), std::vector<std::string>{"EXISTING"});
}

TEST_F(streams_test, read_counts_whole_items_and_stores_partial_ones) {
    write_file("ten", "0123456789");
    platform::stream* s = open("ten", "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    char buffer[13] = {};
    EXPECT_EQ(platform::stream_read(buffer, 4, 3, s), 2u);
    EXPECT_STREQ(buffer, "0123456789") << "the bytes of the partial item are stored";
    EXPECT_EQ(platform::stream_tell(s), 10);
    EXPECT_EQ(platform::stream_read(buffer, 1, 1, s), 0u);
    EXPECT_FALSE(platform::stream_failed(s)) << "end of file is not an error";
    EXPECT_EQ(platform::stream_write("x", 1, 1, s), 0u) << "rb does not write";
    EXPECT_TRUE(platform::stream_failed(s));
    EXPECT_EQ(platform::stream_close(s), -1);
}

TEST_F(streams_test, reads_writes_and_seeks_mix_at_the_right_positions) {
    const std::string original = pattern_of(10000);  // more than two buffers
    write_file("file", original);
    std::string expected = original;
    platform::stream* s = open("file", "r+b");
    ASSERT_NE(s, nullptr);

    char part[5000];
    ASSERT_EQ(platform::stream_read(part, 1, 100, s), 100u);
    EXPECT_EQ(std::string(part, 100), original.substr(0, 100));
    ASSERT_EQ(platform::stream_write("WRITE", 5, 1, s), 1u) << "a write after a read goes where the read stopped";
    expected.replace(100, 5, "WRITE");
    ASSERT_EQ(platform::stream_read(part, 1, 10, s), 10u) << "a read after a write goes on after it";
    EXPECT_EQ(std::string(part, 10), expected.substr(105, 10));
    EXPECT_EQ(platform::stream_tell(s), 115);

    ASSERT_EQ(platform::stream_seek(s, 4090, platform::seek_start), 0);
    ASSERT_EQ(platform::stream_read(part, 1, 5000, s), 5000u) << "across buffer boundaries";
    EXPECT_EQ(std::string(part, 5000), expected.substr(4090, 5000));
    ASSERT_EQ(platform::stream_seek(s, -4, platform::seek_current), 0);
    ASSERT_EQ(platform::stream_write("++++", 1, 4, s), 4u);
    expected.replace(9086, 4, "++++");

    ASSERT_EQ(platform::stream_seek(s, -10, platform::seek_end), 0);
    EXPECT_EQ(platform::stream_tell(s), 9990);
    ASSERT_EQ(platform::stream_seek(s, 20, platform::seek_end), 0) << "past the end is allowed";
    EXPECT_EQ(platform::stream_tell(s), 10020);
    ASSERT_EQ(platform::stream_write("END", 1, 3, s), 3u);
    expected += std::string(20, '\0') + "END";
    EXPECT_FALSE(platform::stream_failed(s));

    EXPECT_EQ(platform::stream_seek(s, -1, platform::seek_start), -1);
    EXPECT_TRUE(platform::stream_failed(s)) << "a failed seek is kept";
    EXPECT_EQ(platform::stream_tell(s), 10023) << "and moves nothing";
    EXPECT_EQ(platform::stream_close(s), -1);
    EXPECT_EQ(read_file("file"), expected);
}

TEST_F(streams_test, large_writes_arrive_whole) {
    const std::string bytes = pattern_of(3 * 4096 + 17);
    platform::stream* s = open("out", "wb");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(platform::stream_write(bytes.data(), 1, 100, s), 100u);
    ASSERT_EQ(platform::stream_write(bytes.data() + 100, bytes.size() - 100, 1, s), 1u);
    EXPECT_EQ(platform::stream_tell(s), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(platform::stream_sync(s), 0);
    EXPECT_EQ(platform::stream_close(s), 0);
    EXPECT_EQ(read_file("out"), bytes);
}

TEST_F(streams_test, failed_write_out_is_kept_to_close) {
    platform::stream* s = open("out", "wb");
    ASSERT_NE(s, nullptr);
    platform::posix::fail_after(call::write, 0, ENOSPC);
    EXPECT_EQ(platform::stream_write("buffered", 8, 1, s), 1u) << "still in the buffer";
    EXPECT_FALSE(platform::stream_failed(s));
    EXPECT_EQ(platform::stream_close(s), -1) << "the final write-out failed";
}

TEST_F(streams_test, failed_write_sets_the_sticky_flag) {
    const std::string bytes = pattern_of(2 * 4096);
    platform::stream* s = open("out", "wb");
    ASSERT_NE(s, nullptr);
    platform::posix::fail_once_after(call::write, 1, EIO);
    EXPECT_EQ(platform::stream_write(bytes.data(), 4096, 1, s), 1u);
    EXPECT_EQ(platform::stream_write(bytes.data(), 4096, 1, s), 0u);
    EXPECT_TRUE(platform::stream_failed(s));
    EXPECT_EQ(platform::stream_write(bytes.data(), 1, 10, s), 10u) << "later writes go through again";
    EXPECT_EQ(platform::stream_sync(s), 0);
    EXPECT_TRUE(platform::stream_failed(s)) << "the flag stays";
    EXPECT_EQ(platform::stream_close(s), -1);
    EXPECT_EQ(platform::posix::call_count(call::write), 3);
}

TEST_F(streams_test, failed_sync_and_read_set_the_flag) {
    write_file("in", "data");
    platform::stream* out = open("out", "wb");
    ASSERT_NE(out, nullptr);
    platform::posix::fail_after(call::fsync, 0, EIO);
    EXPECT_EQ(platform::stream_sync(out), -1);
    EXPECT_TRUE(platform::stream_failed(out));
    EXPECT_EQ(platform::stream_close(out), -1);

    platform::stream* in = open("in", "rb", platform::deny_none);
    ASSERT_NE(in, nullptr);
    platform::posix::fail_after(call::read, 0, EIO);
    char buffer[4];
    EXPECT_EQ(platform::stream_read(buffer, 1, 4, in), 0u);
    EXPECT_TRUE(platform::stream_failed(in));
    EXPECT_EQ(platform::stream_close(in), -1);
}

TEST_F(streams_test, failed_open_steps_release_the_descriptor) {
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

TEST_F(streams_test, read_only_file_does_not_open_for_writing) {
    write_file("read-only", "keep");
    make_read_only("read-only");
    EXPECT_EQ(open("read-only", "r+b"), nullptr);
    EXPECT_EQ(open("read-only", "wb"), nullptr);
    EXPECT_EQ(read_file("read-only"), "keep");
    platform::stream* s = open("read-only", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(platform::stream_close(s), 0);
}

// The board lock's byte lies past every stream's sharing lock: a stream of
// FBASES.DAT in any mode and the run's own board lock on it, in either
// order, never refuse each other, as they would where the sharing lock
// covered the whole file (as NFS and SMB make of an flock).
TEST_F(streams_test, streams_of_fbases_leave_the_board_lock_free) {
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
TEST_F(streams_test, a_write_lock_is_asked_only_on_a_descriptor_open_for_writing) {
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
TEST_F(streams_test, a_lock_refused_with_eacces_or_eagain_is_a_file_in_use) {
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

// A child process that holds `name` open with `sharing` until the parent
// closes the pipe; returned once the child has the file open.
struct holder {
    pid_t pid = -1;
    int release_fd = -1;

    holder(const std::string& name, int sharing) {
        int opened[2];
        int release[2];
        if (pipe(opened) != 0 || pipe(release) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(opened[0]);
            close(release[1]);
            platform::stream* s = platform::open_shared(name.c_str(), "rb", sharing);
            const char answer = s != nullptr ? 'y' : 'n';
            if (write(opened[1], &answer, 1) != 1) _exit(2);
            char ignored;
            while (read(release[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        close(opened[1]);
        close(release[0]);
        release_fd = release[1];
        char answer = 'n';
        if (read(opened[0], &answer, 1) != 1 || answer != 'y') pid = -1;
        close(opened[0]);
    }
    ~holder() {
        close(release_fd);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
};

TEST_F(streams_test, another_process_blocks_deny_read_write) {
    struct sharing_case {
        int held;
        int asked;
        bool opens;
    };
    const sharing_case cases[] = {
        {platform::deny_none, platform::deny_read_write, false},
        {platform::deny_read_write, platform::deny_read_write, false},
        {platform::deny_read_write, platform::deny_none, false},
        {platform::deny_none, platform::deny_none, true},
    };
    write_file("EXTENDED.DAT", "contents");
    for (const sharing_case& c : cases) {
        SCOPED_TRACE("held " + std::to_string(c.held) + ", asked " + std::to_string(c.asked));
        {
            holder other(path("EXTENDED.DAT"), c.held);
            ASSERT_GT(other.pid, 0);
            for (const char* mode : {"rb", "r+b", "wb"}) {
                platform::stream* s = open("extended.dat", mode, c.asked);
                EXPECT_EQ(s != nullptr, c.opens) << mode;
                if (s != nullptr) {
                    platform::stream_close(s);
                    write_file("EXTENDED.DAT", "contents");
                }
            }
            EXPECT_EQ(read_file("EXTENDED.DAT"), "contents") << "a blocked wb cuts nothing";
        }
        platform::stream* s = open("EXTENDED.DAT", "r+b", platform::deny_read_write);
        EXPECT_NE(s, nullptr) << "free again once the other process is gone";
        platform::stream_close(s);
    }
}

}  // namespace
}  // namespace platform_tests
