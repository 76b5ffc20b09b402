// The lock on a whole directory: which locks conflict, that it leaves no file
// and that it goes with the process that held it.
#include <gtest/gtest.h>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::directory_lock;
using platform::lock_directory;

class directory_lock_test : public platform_test {};

// Runs the four pairs of modes through one table: only shown pair {false, false, 0} lets both in,
// while a conflict is answered with 1, kept apart from the -1 of a real failure.
TEST_F(directory_lock_test, exclusive_conflicts_with_any_lock_and_shared_only_with_exclusive) {
    struct lock_case {
        bool first_exclusive;
        bool second_exclusive;
        int second_result;
    };
    const lock_case cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 1}, {false, false, 0}};
    for (const lock_case& c : cases) {
        SCOPED_TRACE(std::string(c.first_exclusive ? "exclusive" : "shared") + " then " +
                     (c.second_exclusive ? "exclusive" : "shared"));
        directory_lock first, second;
        // Both locks are taken by this one process. flock ties a lock to the open handle and not
        // to the process, so the two objects conflict just as two programs would.
        ASSERT_EQ(lock_directory(root().c_str(), c.first_exclusive, &first), 0);
        EXPECT_EQ(lock_directory(root().c_str(), c.second_exclusive, &second), c.second_result);
        EXPECT_EQ(second.handle >= 0, c.second_result == 0);
        // Runs for a refused second lock too, so unlocking must accept an object that holds
        // nothing.
        platform::unlock_directory(&second);
        platform::unlock_directory(&first);
        EXPECT_EQ(first.handle, -1);
        // Released: an exclusive lock can be had again.
        directory_lock again;
        EXPECT_EQ(lock_directory(root().c_str(), true, &again), 0);
        platform::unlock_directory(&again);
    }
    EXPECT_TRUE(names_in().empty()) << "the lock made a file";
}

TEST_F(directory_lock_test, a_lock_goes_with_the_process_that_held_it) {
    // The pipe orders the two processes: the parent's read blocks until the child has tried for
    // its lock, so the parent cannot get there first.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        directory_lock held;
        const char result = lock_directory(root().c_str(), true, &held) == 0 ? 'y' : 'n';
        // Leaves by _exit, since a plain exit would run the test program's exit handlers a second
        // time in the forked copy.
        if (write(ready[1], &result, 1) != 1) _exit(2);
        pause();  // killed below, the lock never released by the program
        _exit(0);
    }
    char result = 0;
    ASSERT_EQ(read(ready[0], &result, 1), 1);
    ASSERT_EQ(result, 'y');
    directory_lock mine;
    EXPECT_EQ(lock_directory(path("").c_str(), false, &mine), 1);
    kill(child, SIGKILL);
    // kill returns before the child has ended. Waiting for it makes sure its handles are closed,
    // and the lock with them, before the next attempt.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(lock_directory(root().c_str(), true, &mine), 0);
    platform::unlock_directory(&mine);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(directory_lock_test, a_missing_directory_a_file_or_a_failing_flock_is_a_failure) {
    write_file("FBASES.DAT", "x");
    directory_lock lock;
    EXPECT_EQ(lock_directory(path("missing").c_str(), true, &lock), -1);
    EXPECT_EQ(lock_directory(path("FBASES.DAT").c_str(), true, &lock), -1);
    // The count of 0 makes the very next flock fail. ENOLCK is no conflict, so the result must be
    // -1 and not 1, and the handle must be left at -1.
    platform::posix::fail_once_after(platform::posix::call::flock, 0, ENOLCK);
    EXPECT_EQ(lock_directory(root().c_str(), true, &lock), -1);
    EXPECT_EQ(lock.handle, -1);
    platform::unlock_directory(&lock);  // never taken: nothing happens
}

}  // namespace
}  // namespace platform_tests
