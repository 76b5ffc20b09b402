// Why an operation failed: the table of errno values, the causes the layer
// meets itself (a held file, a directory, a drive that names no folder), and
// the cause that a stream keeps with its error flag.
#include <cerrno>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::failure_cause;
using platform::posix::call;

class failure_causes : public platform_test {
protected:
    platform::stream* open(const std::string& name, const char* mode, int sharing = platform::deny_read_write) {
        return platform::open_shared(path(name).c_str(), mode, sharing);
    }
};

TEST_F(failure_causes, each_errno_of_a_failed_open_is_translated_once) {
    struct errno_case {
        int error;
        failure_cause cause;
    };
    // Every entry of the table, each with the cause it must give, and one
    // errno that the table does not know. Some names share a number on some
    // hosts (EAGAIN and EWOULDBLOCK, ENOTSUP and EOPNOTSUPP on Linux).
    const errno_case cases[] = {
        {EWOULDBLOCK, failure_cause::in_use},          {EAGAIN, failure_cause::in_use},
        {EBUSY, failure_cause::in_use},                {ETXTBSY, failure_cause::in_use},
        {ENOENT, failure_cause::not_found},            {ENXIO, failure_cause::not_found},
        {EACCES, failure_cause::access_denied},        {EPERM, failure_cause::access_denied},
        {EROFS, failure_cause::read_only_disk},        {ENOSPC, failure_cause::disk_full},
        {EDQUOT, failure_cause::disk_full},            {EFBIG, failure_cause::too_large},
        {EOVERFLOW, failure_cause::too_large},         {EIO, failure_cause::device_error},
        {ESTALE, failure_cause::device_error},         {EISDIR, failure_cause::is_directory},
        {ENOTDIR, failure_cause::not_directory},       {ENAMETOOLONG, failure_cause::name_too_long},
        {EMFILE, failure_cause::too_many_open},        {ENFILE, failure_cause::too_many_open},
        {ENOMEM, failure_cause::out_of_memory},        {EEXIST, failure_cause::exists},
        {ENOTEMPTY, failure_cause::exists},            {ENOLCK, failure_cause::not_supported},
        {EOPNOTSUPP, failure_cause::not_supported},    {ENOTSUP, failure_cause::not_supported},
        {ENOSYS, failure_cause::not_supported},        {EXDEV, failure_cause::unknown},
    };
    write_file("FILE", "x");
    for (const errno_case& c : cases) {
        SCOPED_TRACE(c.error);
        platform::posix::fail_once_after(call::open, 0, c.error);
        EXPECT_EQ(open("FILE", "rb", platform::deny_none), nullptr);
        const platform::failure noted = platform::last_failure();
        EXPECT_EQ(noted.cause, c.cause);
        EXPECT_EQ(noted.code, c.error) << "the system's own number is kept";
    }
}

TEST_F(failure_causes, an_open_notes_what_the_layer_itself_refuses) {
    write_file("HELD", "held");
    write_file("LOCKED", "read-only");
    make_read_only("LOCKED");
    make_directory("FOLDER");
    platform::stream* holder = open("HELD", "rb", platform::deny_none);
    ASSERT_NE(holder, nullptr);
    struct open_case {
        const char* name;
        const char* mode;
        failure_cause cause;
    };
    const open_case cases[] = {
        {"HELD", "r+b", failure_cause::in_use},  // another open holds its sharing lock
        {"MISSING", "rb", failure_cause::not_found},
        {"LOCKED", "r+b", failure_cause::access_denied},
        {"FOLDER", "rb", failure_cause::is_directory},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.name, c.mode), nullptr);
        EXPECT_EQ(platform::last_failure().cause, c.cause);
    }
    EXPECT_EQ(platform::delete_file(path("HELD").c_str()), -1);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::in_use);
    EXPECT_EQ(platform::stream_close(holder), 0);

    platform::byte_lock first, second;
    ASSERT_EQ(platform::lock_byte(path("HELD").c_str(), 1 << 30, true, &first), platform::lock_taken);
    EXPECT_EQ(platform::lock_byte(path("HELD").c_str(), 1 << 30, true, &second), platform::lock_held_elsewhere);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::in_use);
    EXPECT_EQ(platform::lock_byte(path("MISSING").c_str(), 1 << 30, true, &second), platform::lock_open_failed);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::not_found);
    platform::unlock_byte(&first);
}

TEST_F(failure_causes, a_drive_that_names_no_folder_is_named) {
    set_env("VELTRASK_DRIVE_Q", nullptr);
    set_env("VELTRASK_DRIVE_M", root().c_str());
    write_file("FILE", "x");
    EXPECT_EQ(platform::open_shared("q:\\BBS\\DATA\\FBASES.DAT", "rb", platform::deny_none), nullptr);
    platform::failure noted = platform::last_failure();
    EXPECT_EQ(noted.cause, failure_cause::drive_unmapped);
    EXPECT_EQ(noted.drive, 'Q');

    EXPECT_EQ(platform::open_shared("M:\\MISSING", "rb", platform::deny_none), nullptr);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::not_found) << "a mapped drive is there";

    EXPECT_NE(platform::rename_file("M:\\FILE", "Q:\\FILE"), 0);
    noted = platform::last_failure();
    EXPECT_EQ(noted.cause, failure_cause::drive_unmapped) << "the new name's drive";
    EXPECT_EQ(noted.drive, 'Q');
    EXPECT_NE(platform::rename_file("M:\\FILE", "M:\\file"), 0);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::exists);
}

TEST_F(failure_causes, a_stream_keeps_the_cause_of_its_first_failure) {
    platform::stream* s = open("OUT", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(platform::stream_failure(s).cause, failure_cause::unknown);
    EXPECT_EQ(platform::stream_failure(s).code, 0) << "no failure yet";
    platform::posix::fail_after(call::write, 0, ENOSPC);
    EXPECT_EQ(platform::stream_write("bytes", 5, 1, s), 1u) << "buffered";
    EXPECT_NE(platform::stream_sync(s), 0);
    platform::posix::fail_after(call::lseek, 0, EIO);
    EXPECT_NE(platform::stream_seek(s, 0, platform::seek_start), 0);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::device_error) << "the latest failure";
    EXPECT_EQ(platform::stream_failure(s).cause, failure_cause::disk_full) << "the stream's first";

    EXPECT_EQ(platform::file_stamp_of(path("MISSING").c_str(), nullptr), -1);
    platform::file_stamp stamp;
    EXPECT_EQ(platform::file_stamp_of(path("MISSING").c_str(), &stamp), -1);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::not_found);
    EXPECT_EQ(platform::stream_close(s), -1);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::disk_full) << "a close that fails for it tells it";
}

TEST_F(failure_causes, a_position_past_2_gib_is_past_the_size_limit) {
    platform::stream* s = open("OUT", "wb");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(platform::stream_seek(s, INT32_MAX, platform::seek_start), 0);
    EXPECT_NE(platform::stream_seek(s, 1, platform::seek_current), 0);
    EXPECT_EQ(platform::stream_failure(s).cause, failure_cause::too_large);
    platform::stream_close(s);
}

}  // namespace
}  // namespace platform_tests
