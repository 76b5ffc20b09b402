// The Win32 call table: counted calls and injected failures, and what the
// layer makes of them.
#include <string>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "platform/win32/test_reset.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using platform::win32::call;
using platform::win32::call_count;
using platform::win32::fail_after;
using platform::win32::fail_once_after;

class fault_seam_test : public win32_test {};

TEST_F(fault_seam_test, calls_are_counted_and_fail_from_the_chosen_one) {
    write_file("A.DIR", "a");
    // Taken as a baseline because the setup may already have made such calls; only the difference
    // counts.
    const int before = call_count(call::get_file_attributes);
    EXPECT_EQ(platform::file_access(path("A.DIR").c_str(), platform::access_exists), 0);
    EXPECT_EQ(call_count(call::get_file_attributes), before + 1);

    // The 1 lets one more call through, counted from here and not from the start of the test. As
    // one file_access makes one such call, the first check below succeeds and the second fails.
    fail_after(call::get_file_attributes, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::file_access(path("A.DIR").c_str(), platform::access_exists), 0);
    EXPECT_EQ(platform::file_access(path("A.DIR").c_str(), platform::access_exists), -1);
    // Read directly after the failed call, since a later system call could replace the value.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(platform::file_access(path("A.DIR").c_str(), platform::access_exists), -1);  // and every later one

    // Unlike fail_after, this fails a single call: the first rename leaves A.DIR as it was, and
    // the same rename then succeeds.
    fail_once_after(call::move_file, 0, ERROR_WRITE_FAULT);
    EXPECT_EQ(platform::rename_file(path("A.DIR").c_str(), path("A.OLD").c_str()), -1);
    EXPECT_EQ(read_file("A.DIR"), "a");
    EXPECT_EQ(platform::rename_file(path("A.DIR").c_str(), path("A.OLD").c_str()), 0);

    // Clears the counts and the lasting attribute failure, so file_access works again on the
    // renamed file.
    platform::win32::reset_for_tests();
    EXPECT_EQ(call_count(call::move_file), 0);
    EXPECT_EQ(platform::file_access(path("A.OLD").c_str(), platform::access_exists), 0);
}

TEST_F(fault_seam_test, failures_of_reads_opens_and_closes_are_reported) {
    write_file("EXTENDED.DAT", std::string(10000, 'e'));
    fail_once_after(call::create_file, 0, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_none), nullptr);
    platform::stream* s = platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    char bytes[5000];
    ASSERT_EQ(platform::stream_read(bytes, 1, 100, s), 100u);  // reads ahead 4096
    // Armed after the first read has filled the buffer, so it strikes the refill. Of the 4096
    // bytes read ahead, 100 are used, and the remaining 3996 are still delivered although 5000
    // were asked for.
    fail_once_after(call::read_file, 0, ERROR_CRC);
    EXPECT_EQ(platform::stream_read(bytes, 1, sizeof bytes, s), 3996u);  // the refill fails
    EXPECT_TRUE(platform::stream_failed(s));
    // No close failure is injected here; the earlier read error is what makes the close return -1.
    EXPECT_EQ(platform::stream_close(s), -1);

    // Opening with "wb" must empty an existing file, so failing that step has to fail the whole
    // open.
    fail_once_after(call::set_end_of_file, 0, ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::open_shared(path("EXTENDED.DAT").c_str(), "wb", platform::deny_read_write), nullptr);
    EXPECT_EQ(read_file("EXTENDED.DAT").size(), 10000u);  // not cut, and closed again

    // A close that fails is reported (the handle it leaves is the test's loss).
    platform::stream* t = platform::open_shared(path("OTHER.DAT").c_str(), "wb", platform::deny_none);
    ASSERT_NE(t, nullptr);
    // Armed only after the open, so that the handle closed next is the stream's own.
    fail_once_after(call::close_handle, 0, ERROR_IO_DEVICE);
    EXPECT_EQ(platform::stream_close(t), -1);
}

}  // namespace
}  // namespace win32_tests
