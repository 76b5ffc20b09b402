// stream_take_owner_and_mode as any user may use it: the new file takes the
// live file's permission bits, and a call that fails marks the new file's
// stream failed with its cause. (Owners, groups and ACLs, which need root to
// give away, are tested end to end in tests/e2e/owners_test.cpp.)
#include <cerrno>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::call;

class file_owner_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        write_file("AREA.DIR", "records");
        // Bits that no umask gives a new file.
        ASSERT_EQ(::chmod(path("AREA.DIR").c_str(), 0604), 0);
        live_ = platform::open_shared(path("AREA.DIR").c_str(), "rb", platform::deny_none);
        made_ = platform::open_shared(path("AREA.NEW").c_str(), "wb", platform::deny_read_write);
        ASSERT_NE(live_, nullptr);
        ASSERT_NE(made_, nullptr);
    }
    void TearDown() override {
        platform::stream_close(made_);
        platform::stream_close(live_);
        platform_test::TearDown();
    }

    mode_t mode_of(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(::stat(path(name).c_str(), &info), 0) << name;
        return info.st_mode & 07777;
    }

    platform::stream* live_ = nullptr;
    platform::stream* made_ = nullptr;
    char holder_[64] = {};
};

TEST_F(file_owner_test, the_new_file_takes_the_live_file_s_permission_bits) {
    EXPECT_EQ(platform::stream_take_owner_and_mode(made_, live_, holder_, sizeof holder_), platform::owner_taken);
    EXPECT_EQ(mode_of("AREA.NEW"), 0604u);
    EXPECT_FALSE(platform::stream_failed(made_));
}

TEST_F(file_owner_test, a_failing_call_marks_the_new_file_s_stream_failed_with_its_cause) {
    const struct {
        call which;
        int error;
        platform::failure_cause cause;
    } failures[] = {
        {call::fstat, EIO, platform::failure_cause::device_error},
        {call::fgetxattr, EIO, platform::failure_cause::device_error},
        {call::fchmod, EROFS, platform::failure_cause::read_only_disk},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(static_cast<int>(f.which));
        platform::stream_close(made_);
        made_ = platform::open_shared(path("AREA.NEW").c_str(), "wb", platform::deny_read_write);
        ASSERT_NE(made_, nullptr);
        // Written to, the new file is asked of again: the open's stat no
        // longer serves.
        ASSERT_EQ(platform::stream_write("x", 1, 1, made_), 1u);
        platform::posix::fail_once_after(f.which, 0, f.error);
        EXPECT_EQ(platform::stream_take_owner_and_mode(made_, live_, holder_, sizeof holder_), -1);
        EXPECT_TRUE(platform::stream_failed(made_));
        EXPECT_EQ(platform::stream_failure(made_).cause, f.cause);
        EXPECT_EQ(platform::last_failure().cause, f.cause);
    }
}

}  // namespace
}  // namespace platform_tests
