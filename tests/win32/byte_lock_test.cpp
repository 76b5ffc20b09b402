// The board's byte-range lock on Win32: shared ones together, an exclusive
// one alone, within this process and against another, gone with the
// process that held it; and its failures.
#include <string>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "repair/board/board_lock.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using platform::byte_lock;
using platform::lock_byte;
using repair::board_lock_offset;

// A lock released however the test ends, so that a failing test leaves no
// handle that keeps the next test's directory from being removed.
struct scoped_lock {
    byte_lock lock;
    ~scoped_lock() { platform::unlock_byte(&lock); }
    byte_lock* get() { return &lock; }
    std::intptr_t handle() const { return lock.handle; }
};

class byte_lock_test : public win32_test {
protected:
    void SetUp() override {
        win32_test::SetUp();
        make_directory("DATA");
        write_file("DATA\\FBASES.DAT", "areas");
        fbases_ = path("DATA\\FBASES.DAT");
    }
    std::string fbases_;
};

TEST_F(byte_lock_test, an_exclusive_lock_is_alone_and_shared_ones_are_together) {
    scoped_lock first;
    scoped_lock second;
    ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, first.get()), 0);
    EXPECT_EQ(lock_byte((root() + "\\data\\fbases.dat").c_str(), board_lock_offset, false, second.get()), 0);  // any spelling
    scoped_lock exclusive;
    EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, exclusive.get()), 1);
    EXPECT_EQ(exclusive.handle(), -1);
    platform::unlock_byte(first.get());
    EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, exclusive.get()), 1);
    platform::unlock_byte(second.get());
    ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, exclusive.get()), 0);
    EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, first.get()), 1);
    EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, first.get()), 1);
    // Nothing is made, the file is as it was and stays open to every program
    // for reading and writing.
    EXPECT_EQ(names_in("DATA"), std::vector<std::string>{"FBASES.DAT"});
    EXPECT_EQ(read_file("DATA\\FBASES.DAT"), "areas");
    platform::stream* other = platform::open_shared(fbases_.c_str(), "r+b", platform::deny_none);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(platform::stream_close(other), 0);
    platform::unlock_byte(exclusive.get());
    platform::unlock_byte(exclusive.get());  // safe twice
    ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, first.get()), 0);
    platform::unlock_byte(first.get());
}

TEST_F(byte_lock_test, a_lock_of_another_process_conflicts_until_it_ends) {
    scoped_lock lock;
    {
        holder_process holder;
        ASSERT_TRUE(holder.start("lock-exclusive", fbases_));
        EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, lock.get()), 1);
        EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, lock.get()), 1);
    }
    {
        holder_process holder;
        ASSERT_TRUE(holder.start("lock-shared", fbases_));
        EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, lock.get()), 1);
        ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, lock.get()), 0);
        platform::unlock_byte(lock.get());
    }
    // The holders ended without unlocking.
    ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, lock.get()), 0);
    holder_process refused;
    EXPECT_FALSE(refused.start("lock-shared", fbases_));
    platform::unlock_byte(lock.get());
}

TEST_F(byte_lock_test, a_file_that_cannot_be_opened_or_locked_is_a_failure_of_its_own) {
    using platform::win32::call;
    scoped_lock lock;
    EXPECT_EQ(lock_byte(path("DATA\\NONE.DAT").c_str(), board_lock_offset, false, lock.get()), platform::lock_open_failed);
    EXPECT_EQ(lock_byte(path("DATA").c_str(), board_lock_offset, true, lock.get()), platform::lock_open_failed);
    // An exclusive lock is taken on a handle open for writing.
    write_file("DATA\\READONLY.DAT", "r");
    make_read_only("DATA\\READONLY.DAT");
    EXPECT_EQ(lock_byte(path("DATA\\READONLY.DAT").c_str(), board_lock_offset, true, lock.get()),
              platform::lock_open_failed);
    platform::unlock_byte(lock.get());  // were it taken after all
    ASSERT_EQ(lock_byte(path("DATA\\READONLY.DAT").c_str(), board_lock_offset, false, lock.get()), platform::lock_taken);
    platform::unlock_byte(lock.get());
    const struct {
        DWORD error;
        int result;
    } refusals[] = {{ERROR_NOT_SUPPORTED, platform::lock_unavailable},
                    {ERROR_INVALID_FUNCTION, platform::lock_unavailable},
                    {ERROR_LOCK_VIOLATION, platform::lock_held_elsewhere}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        platform::win32::fail_once_after(call::lock_file_ex, 0, refusal.error);
        const int opened = platform::win32::call_count(call::create_file);
        const int closed = platform::win32::call_count(call::close_handle);
        EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, lock.get()), refusal.result);
        EXPECT_EQ(lock.handle(), -1);
        EXPECT_EQ(platform::win32::call_count(call::close_handle) - closed,
                  platform::win32::call_count(call::create_file) - opened)
            << "a handle was left open";
    }
    holder_process free_again;
    EXPECT_TRUE(free_again.start("lock-exclusive", fbases_));
}

}  // namespace
}  // namespace win32_tests
