// The board's byte-range lock, on every platform: shared ones together and
// an exclusive one alone, within this process and against another one,
// gone with the process that held it; and the failures to open or lock.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "repair/board/board_lock.h"
#include "tests/file_services/file_services_fixture.h"

namespace file_services_tests {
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

class byte_locks : public file_services_test {
protected:
    void SetUp() override {
        file_services_test::SetUp();
        make_directory("DATA");
        write_file("DATA/FBASES.DAT", "areas");
        fbases_ = path("DATA/FBASES.DAT");
    }
    std::string fbases_;
};

TEST_F(byte_locks, an_exclusive_lock_is_alone_and_shared_ones_are_together) {
    scoped_lock first;
    scoped_lock second;
    ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, first.get()), 0);
    EXPECT_EQ(lock_byte(path("data/fbases.dat").c_str(), board_lock_offset, false, second.get()), 0);  // any spelling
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
    EXPECT_EQ(read_file("DATA/FBASES.DAT"), "areas");
    platform::stream* other = platform::open_shared(fbases_.c_str(), "r+b", platform::deny_none);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(platform::stream_close(other), 0);
    platform::unlock_byte(exclusive.get());
    platform::unlock_byte(exclusive.get());  // safe twice
    ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, first.get()), 0);
    platform::unlock_byte(first.get());
}

TEST_F(byte_locks, a_lock_of_another_process_conflicts_until_it_ends) {
    scoped_lock lock;
    {
        holding_process other(hold::lock_exclusive, fbases_);
        ASSERT_TRUE(other.holding());
        EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, lock.get()), 1);
        EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, lock.get()), 1);
    }
    {
        holding_process other(hold::lock_shared, fbases_);
        ASSERT_TRUE(other.holding());
        EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, lock.get()), 1);
        ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, false, lock.get()), 0);
        platform::unlock_byte(lock.get());
    }
    // The other processes ended without unlocking.
    ASSERT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, lock.get()), 0);
    holding_process refused(hold::lock_shared, fbases_);
    EXPECT_FALSE(refused.holding());
    platform::unlock_byte(lock.get());
}

TEST_F(byte_locks, a_file_that_cannot_be_opened_or_locked_is_a_failure_of_its_own) {
    scoped_lock lock;
    EXPECT_EQ(lock_byte(path("DATA/NONE.DAT").c_str(), board_lock_offset, false, lock.get()), platform::lock_open_failed);
    EXPECT_EQ(lock_byte(path("DATA").c_str(), board_lock_offset, true, lock.get()), platform::lock_open_failed);
    // An exclusive lock needs the file open for writing, which a read-only
    // file never is (root included); a shared one does not.
    write_file("DATA/READONLY.DAT", "r");
    make_read_only("DATA/READONLY.DAT");
    EXPECT_EQ(lock_byte(path("DATA/READONLY.DAT").c_str(), board_lock_offset, true, lock.get()),
              platform::lock_open_failed);
    platform::unlock_byte(lock.get());  // were it taken after all
    ASSERT_EQ(lock_byte(path("DATA/READONLY.DAT").c_str(), board_lock_offset, false, lock.get()), platform::lock_taken);
    platform::unlock_byte(lock.get());
    // A file system that takes no byte-range lock; a conflict.
    const struct {
        seam_error error;
        int result;
    } refusals[] = {{seam_error::no_byte_locks, platform::lock_unavailable},
                    {seam_error::call_unknown, platform::lock_unavailable},
                    {seam_error::lock_conflict, platform::lock_held_elsewhere}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(static_cast<int>(refusal.error));
        fail_once_after(seam_call::lock, 0, refusal.error);
        const int opened = call_count(seam_call::open);
        const int closed = call_count(seam_call::close);
        EXPECT_EQ(lock_byte(fbases_.c_str(), board_lock_offset, true, lock.get()), refusal.result);
        EXPECT_EQ(lock.handle(), -1);
        EXPECT_EQ(call_count(seam_call::close) - closed, call_count(seam_call::open) - opened)
            << "a descriptor or handle was left open";
    }
    platform::unlock_byte(lock.get());  // never taken: nothing happens
    holding_process free_again(hold::lock_exclusive, fbases_);
    EXPECT_TRUE(free_again.holding());
}

}  // namespace
}  // namespace file_services_tests
