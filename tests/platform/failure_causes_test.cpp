// Why an operation failed, on POSIX (the cases of every platform are
// tests/file_services): the table of errno values, a directory opened, and a
// drive that names no folder.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::failure_cause;
using platform::posix::call;

using posix_failure_causes = platform_test;

// Drives each errno through a real open call, so the table is tested together with the code that
// records the failure. EXDEV stands for the unlisted numbers: its cause is unknown, yet its code
// must still come through.
TEST_F(posix_failure_causes, each_errno_of_a_failed_open_is_translated_once) {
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
    // The file exists and can be read, so an open can fail only through the errno put in its way.
    write_file("FILE", "x");
    for (const errno_case& c : cases) {
        SCOPED_TRACE(c.error);
        // Fails the next open and no later one, so each case starts clean and needs no reset.
        platform::posix::fail_once_after(call::open, 0, c.error);
        EXPECT_EQ(open("FILE", "rb", platform::deny_none), nullptr);
        // Taken at once, before another call into the layer can fail and put its own cause in
        // place of this one.
        const platform::failure noted = platform::last_failure();
        EXPECT_EQ(noted.cause, c.cause);
        EXPECT_EQ(noted.code, c.error) << "the system's own number is kept";
    }
}

// No errno is injected here. POSIX lets a directory be opened for reading, so the kernel reports
// no error and the layer has to notice the directory itself.
TEST_F(posix_failure_causes, an_open_of_a_directory_is_refused_as_a_directory) {
    make_directory("FOLDER");
    EXPECT_EQ(open("FOLDER", "rb"), nullptr);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::is_directory);
}

TEST_F(posix_failure_causes, a_drive_that_names_no_folder_is_named) {
    // Q is left without a folder and M gets one, so that a missing drive and a missing file on a
    // present drive can be told apart.
    set_env("VELTRASK_DRIVE_Q", nullptr);
    set_env("VELTRASK_DRIVE_M", root().c_str());
    write_file("FILE", "x");
    EXPECT_EQ(platform::open_shared("q:\\BBS\\DATA\\FBASES.DAT", "rb", platform::deny_none), nullptr);
    platform::failure noted = platform::last_failure();
    EXPECT_EQ(noted.cause, failure_cause::drive_unmapped);
    // The path was given with a small q; the drive is reported as a capital.
    EXPECT_EQ(noted.drive, 'Q');

    EXPECT_EQ(platform::open_shared("M:\\MISSING", "rb", platform::deny_none), nullptr);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::not_found) << "a mapped drive is there";

    // The source is there and its drive is mapped, so the failure can come only from the target.
    // The drive noted must be Q, not the M of the first argument.
    EXPECT_NE(platform::rename_file("M:\\FILE", "Q:\\FILE"), 0);
    noted = platform::last_failure();
    EXPECT_EQ(noted.cause, failure_cause::drive_unmapped) << "the new name's drive";
    EXPECT_EQ(noted.drive, 'Q');
    // The target is looked up ignoring case and finds FILE itself, so a rename that changes
    // nothing but case is refused as an existing name.
    EXPECT_NE(platform::rename_file("M:\\FILE", "M:\\file"), 0);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::exists);
}

}  // namespace
}  // namespace platform_tests
