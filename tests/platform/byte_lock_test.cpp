// The byte-range lock that stands for a whole board, on POSIX (the cases of
// every platform are tests/file_services): which locks conflict, within one
// process and against another, that it makes no file and leaves the file as
// it is, that it outlives the closing of other descriptors of the file, that
// it goes with the process that held it even when killed, and a share whose
// locks stay on this machine.
#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::byte_lock;
using platform::lock_byte;

constexpr std::int64_t far_byte = std::int64_t{1} << 30;

class posix_byte_lock : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        write_file("FBASES.DAT", "areas");
    }
    std::string fbases() const { return path("FBASES.DAT"); }

    // What a lock of the given kind in a new process gets: 'y' taken, 'h'
    // held elsewhere, 'n' anything else.
    char in_another_process(bool exclusive) const {
        const pid_t child = fork();
        if (child == 0) {
            byte_lock lock;
            const int result = lock_byte(fbases().c_str(), far_byte, exclusive, &lock);
            _exit(result == platform::lock_taken ? 'y' : result == platform::lock_held_elsewhere ? 'h' : 'n');
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? static_cast<char>(WEXITSTATUS(status)) : '?';
    }
};

TEST_F(posix_byte_lock, exclusive_conflicts_with_any_lock_and_shared_only_with_exclusive) {
    struct lock_case {
        bool first_exclusive;
        bool second_exclusive;
        int second_result;
    };
    const lock_case cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 1}, {false, false, 0}};
    for (const lock_case& c : cases) {
        SCOPED_TRACE(std::string(c.first_exclusive ? "exclusive" : "shared") + " then " +
                     (c.second_exclusive ? "exclusive" : "shared"));
        byte_lock first, second;
        ASSERT_EQ(lock_byte(fbases().c_str(), far_byte, c.first_exclusive, &first), 0);
        // In this process and in another one alike.
        EXPECT_EQ(lock_byte(fbases().c_str(), far_byte, c.second_exclusive, &second), c.second_result);
        EXPECT_EQ(second.handle >= 0, c.second_result == 0);
        platform::unlock_byte(&second);
        EXPECT_EQ(in_another_process(c.second_exclusive), c.second_result == 0 ? 'y' : 'h');
        platform::unlock_byte(&first);
        EXPECT_EQ(first.handle, -1);
        // Released: an exclusive lock can be had again.
        EXPECT_EQ(in_another_process(true), 'y');
    }
    // Another byte is another lock.
    byte_lock far, near;
    ASSERT_EQ(lock_byte(fbases().c_str(), far_byte, true, &far), 0);
    EXPECT_EQ(lock_byte(fbases().c_str(), far_byte - 1, true, &near), 0);
    platform::unlock_byte(&near);
    platform::unlock_byte(&far);
    EXPECT_EQ(names_in(), std::vector<std::string>{"FBASES.DAT"}) << "the lock made a file";
    EXPECT_EQ(read_file("FBASES.DAT"), "areas") << "the lock changed the file";
}

// A process-wide fcntl lock would go with the first close of any descriptor
// of the file, as the run's own opens of FBASES.DAT make.
TEST_F(posix_byte_lock, closing_another_descriptor_of_the_file_keeps_the_lock) {
    byte_lock lock;
    ASSERT_EQ(lock_byte(fbases().c_str(), far_byte, true, &lock), 0);
    platform::stream* other = platform::open_shared(fbases().c_str(), "rb", platform::deny_none);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(platform::stream_close(other), 0);
    const int fd = ::open(fbases().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(in_another_process(false), 'h');
    platform::unlock_byte(&lock);
    platform::unlock_byte(&lock);  // safe twice
}

TEST_F(posix_byte_lock, a_lock_goes_with_the_process_that_held_it) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        byte_lock held;
        const char result = lock_byte(fbases().c_str(), far_byte, false, &held) == 0 ? 'y' : 'n';
        if (write(ready[1], &result, 1) != 1) _exit(2);
        pause();  // killed below, the lock never released by the program
        _exit(0);
    }
    char result = 0;
    ASSERT_EQ(read(ready[0], &result, 1), 1);
    ASSERT_EQ(result, 'y');
    byte_lock mine;
    EXPECT_EQ(lock_byte(fbases().c_str(), far_byte, true, &mine), 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(lock_byte(fbases().c_str(), far_byte, true, &mine), 0);
    platform::unlock_byte(&mine);
    close(ready[0]);
    close(ready[1]);
}

// What the stand-in for the mount table reads.
std::string fake_mounts;
int read_fake_mounts(std::string& text) {
    text = fake_mounts;
    return 0;
}

// A share mounted to keep its locks on this machine: refused before any
// lock is taken, the option named, unless the sysop has said that only this
// machine uses the share; a share whose locks reach the server, and a host
// that shows no mount table, are locked as ever.
TEST_F(posix_byte_lock, a_share_that_keeps_its_locks_on_this_machine_is_refused) {
    using platform::failure_cause;
    using platform::posix::call;
    struct stat info;
    ASSERT_EQ(stat(fbases().c_str(), &info), 0);
    const std::string device = std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    platform::posix::syscalls().read_mounts = read_fake_mounts;
    const struct {
        const char* type_and_options;  // after the source
        const char* override_value;    // VELTRASK_LOCAL_LOCKS_OK
        failure_cause refusal;         // unknown: taken
    } cases[] = {
        {"cifs //files/bbs rw,soft,nobrl,actimeo=1", nullptr, failure_cause::locks_local_nobrl},
        {"nfs4 files:/bbs rw,vers=4.2,local_lock=posix", nullptr, failure_cause::locks_local_posix},
        {"nfs files:/bbs rw,vers=3,local_lock=all", nullptr, failure_cause::locks_local_all},
        {"nfs4 files:/bbs rw,vers=4.2,local_lock=flock", nullptr, failure_cause::unknown},
        {"cifs //files/bbs rw,soft,actimeo=1", nullptr, failure_cause::unknown},
        {"cifs //files/bbs rw,nobrl", "1", failure_cause::unknown},
        {"nfs files:/bbs rw,local_lock=all", "1", failure_cause::unknown},
        {"cifs //files/bbs rw,nobrl", "yes", failure_cause::locks_local_nobrl},
        {"cifs //files/bbs rw,nobrl", "", failure_cause::locks_local_nobrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type_and_options) + " with " + (c.override_value ? c.override_value : "no override"));
        set_env("VELTRASK_LOCAL_LOCKS_OK", c.override_value);
        fake_mounts = "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n30 22 " + device + " / " + root() + " rw - " +
                      c.type_and_options + "\n";
        for (const bool exclusive : {true, false}) {
            const int opened = platform::posix::call_count(call::open);
            const int closed = platform::posix::call_count(call::close);
            const int locks = platform::posix::call_count(call::lock_range);
            byte_lock lock;
            const int result = lock_byte(fbases().c_str(), far_byte, exclusive, &lock);
            if (c.refusal == failure_cause::unknown) {
                EXPECT_EQ(result, platform::lock_taken);
                platform::unlock_byte(&lock);
                continue;
            }
            EXPECT_EQ(result, platform::lock_unavailable);
            EXPECT_EQ(platform::last_failure().cause, c.refusal);
            EXPECT_EQ(lock.handle, -1);
            EXPECT_EQ(platform::posix::call_count(call::lock_range), locks) << "a lock was taken";
            EXPECT_EQ(platform::posix::call_count(call::close) - closed,
                      platform::posix::call_count(call::open) - opened) << "a descriptor was left open";
        }
    }
    set_env("VELTRASK_LOCAL_LOCKS_OK", nullptr);
    platform::posix::reset_for_tests();
    platform::posix::fail_after(call::read_mounts, 0, ENOENT);
    byte_lock lock;
    EXPECT_EQ(lock_byte(fbases().c_str(), far_byte, true, &lock), platform::lock_taken);
    EXPECT_EQ(platform::posix::call_count(call::read_mounts), 1);
    platform::unlock_byte(&lock);
}

}  // namespace
}  // namespace platform_tests
