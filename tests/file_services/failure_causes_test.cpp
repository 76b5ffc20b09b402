// Why an operation failed, on every platform: the causes the layer meets
// itself (a file held here or by another program, a missing one, a
// read-only one, a lock that another holds), the cause that a stream keeps
// with its error flag, and the size limit of a stream's position.
#include <climits>
#include <string>

#include "platform/file_services.h"
#include "tests/file_services/file_services_fixture.h"

namespace file_services_tests {
namespace {

using platform::failure_cause;

using failure_causes = file_services_test;

// (A directory opened is a case of POSIX's: on Win32 its open is refused as
// access denied.)
TEST_F(failure_causes, an_open_notes_what_the_layer_itself_refuses) {
    write_file("HELD", "held");
    write_file("LOCKED", "read-only");
    make_read_only("LOCKED");
    // The holder stays open through the loop and the delete below, and both depend on it. It
    // denies nothing itself, but the fixture's open asks for deny_read_write by default, which
    // cannot be granted while another open of HELD exists.
    platform::stream* holder = open("HELD", "rb", platform::deny_none);
    ASSERT_NE(holder, nullptr);
    struct open_case {
        const char* name;
        const char* mode;
        failure_cause cause;
    };
    const open_case cases[] = {
        {"HELD", "r+b", failure_cause::in_use},  // another open holds its sharing
        {"MISSING", "rb", failure_cause::not_found},
        {"LOCKED", "r+b", failure_cause::access_denied},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.name, c.mode), nullptr);
        // The cause is read straight after the call that failed, since any later failure replaces
        // it.
        EXPECT_EQ(platform::last_failure().cause, c.cause);
    }
    EXPECT_EQ(platform::delete_file(path("HELD").c_str()), -1);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::in_use);
    EXPECT_EQ(platform::stream_close(holder), 0);

    platform::byte_lock first, second;
    // The byte at 1 << 30, or 1073741824, lies far beyond the four bytes of HELD, so a lock does
    // not need the file to reach that far. Both locks are asked for by this one process, and the
    // second must be refused all the same.
    ASSERT_EQ(platform::lock_byte(path("HELD").c_str(), 1 << 30, true, &first), platform::lock_taken);
    EXPECT_EQ(platform::lock_byte(path("HELD").c_str(), 1 << 30, true, &second), platform::lock_held_elsewhere);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::in_use);
    // The second lock was never taken, so its object can be used again here, and only the first is
    // unlocked at the end.
    EXPECT_EQ(platform::lock_byte(path("MISSING").c_str(), 1 << 30, true, &second), platform::lock_open_failed);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::not_found);
    platform::unlock_byte(&first);
}

TEST_F(failure_causes, a_file_that_another_program_holds_is_in_use) {
    write_file("EXTENDED.DAT", "blocks");
    holding_process other(hold::open_exclusive, path("EXTENDED.DAT"));
    // The constructor also returns when the other process ended without the file, so the hold has
    // to be checked before the refusals mean anything.
    ASSERT_TRUE(other.holding());
    // The name is given in another letter case than on disk. It must still resolve to the held
    // file, or the cause would be not_found.
    EXPECT_EQ(open("extended.dat", "rb"), nullptr);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::in_use);
    // A different cause straight afterwards shows that in_use was not simply left standing.
    EXPECT_EQ(open("MISSING", "rb", platform::deny_none), nullptr);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::not_found);
}

TEST_F(failure_causes, a_stream_keeps_the_cause_of_its_first_failure) {
    platform::stream* s = open("extended.new", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(platform::stream_failure(s).cause, failure_cause::unknown);
    EXPECT_EQ(platform::stream_failure(s).code, 0) << "no failure yet";
    // With 0 successes the very next write call fails, and so does each later one until
    // reset_seam.
    fail_after(seam_call::write, 0, seam_error::disk_full);
    // The one item of 5 bytes only reaches the stream's buffer, so it counts as written. The
    // failure comes out at the sync.
    EXPECT_EQ(platform::stream_write("bytes", 5, 1, s), 1u) << "buffered";
    EXPECT_NE(platform::stream_sync(s), 0);
    fail_after(seam_call::seek, 0, seam_error::device_error);
    ASSERT_EQ(platform::stream_seek(s, 3, platform::seek_start), 0) << "the handle moves at the next transfer";
    EXPECT_EQ(platform::stream_write("x", 1, 1, s), 1u) << "buffered";
    // The sync has to move the handle before it can write, so the injected seek error is met
    // first, although writes would still fail too.
    EXPECT_NE(platform::stream_sync(s), 0);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::device_error) << "the latest failure";
    EXPECT_EQ(platform::stream_failure(s).cause, failure_cause::disk_full) << "the stream's first";

    EXPECT_EQ(platform::file_stamp_of(path("MISSING").c_str(), nullptr), -1);
    platform::file_stamp stamp;
    EXPECT_EQ(platform::file_stamp_of(path("MISSING").c_str(), &stamp), -1);
    // This failure replaces the last one with not_found. The disk_full expected after the close
    // can therefore only have been set by the close itself.
    EXPECT_EQ(platform::last_failure().cause, failure_cause::not_found);
    // With the real calls back, the close fails because of the error the stream has kept, not
    // because of a new one.
    reset_seam();
    EXPECT_EQ(platform::stream_close(s), -1);
    EXPECT_EQ(platform::last_failure().cause, failure_cause::disk_full) << "a close that fails for it tells it";
}

TEST_F(failure_causes, a_position_past_2_gib_is_past_the_size_limit) {
    platform::stream* s = open("OUT", "wb");
    ASSERT_NE(s, nullptr);
    // INT32_MAX, 2147483647, is the last position allowed. One byte further would be 2147483648,
    // which is refused and noted on the stream. Nothing is written, so the file does not grow.
    ASSERT_EQ(platform::stream_seek(s, INT32_MAX, platform::seek_start), 0);
    EXPECT_NE(platform::stream_seek(s, 1, platform::seek_current), 0);
    EXPECT_EQ(platform::stream_failure(s).cause, failure_cause::too_large);
    platform::stream_close(s);
}

}  // namespace
}  // namespace file_services_tests
