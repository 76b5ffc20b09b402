// The mapped view of a stream's file: copies inside it, refusals outside it,
// and a file cut short by another program after it was mapped, which must
// make a copy fail rather than end the process.
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::call;
using file_view_test = platform_test;

TEST_F(file_view_test, copies_inside_the_file_and_refuses_what_reaches_past_it) {
    write_file("EXTENDED.DAT", "0123456789");
    platform::stream* s = platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    const platform::file_view* view = platform::stream_view(s);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(platform::stream_view(s), view) << "one view a stream";

    char out[11] = {};
    EXPECT_EQ(platform::view_copy(view, 3, out, 4), 0);
    EXPECT_STREQ(out, "3456");
    EXPECT_EQ(platform::view_copy(view, 0, out, 10), 0);
    struct outside {
        std::int64_t offset;
        std::size_t size;
    };
    for (const outside c : {outside{-1, 1}, outside{8, 3}, outside{11, 0}, outside{0, 11}})
        EXPECT_EQ(platform::view_copy(view, c.offset, out, c.size), -1) << c.offset << "+" << c.size;
    EXPECT_EQ(platform::stream_close(s), 0);
}

TEST_F(file_view_test, an_empty_file_or_a_failed_mapping_gives_no_view) {
    write_file("empty", "");
    write_file("full", "bytes");
    platform::stream* empty = platform::open_shared(path("empty").c_str(), "rb", platform::deny_none);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(platform::stream_view(empty), nullptr);
    platform::stream_close(empty);

    platform::posix::fail_after(call::mmap, 0, ENODEV);
    platform::stream* full = platform::open_shared(path("full").c_str(), "rb", platform::deny_none);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(platform::stream_view(full), nullptr);
    // The stream still reads as usual.
    char out[6] = {};
    EXPECT_EQ(platform::stream_read(out, 1, 5, full), 5u);
    EXPECT_STREQ(out, "bytes");
    platform::stream_close(full);
}

TEST_F(file_view_test, a_file_cut_short_after_mapping_makes_the_copy_fail_not_the_process) {
    const std::string content(3 * 4096, 'x');
    write_file("EXTENDED.DAT", content);
    platform::stream* s = platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    const platform::file_view* view = platform::stream_view(s);
    ASSERT_NE(view, nullptr);

    // Another program, which takes no lock, empties the file.
    ASSERT_EQ(truncate(path("EXTENDED.DAT").c_str(), 0), 0);
    char out[64];
    EXPECT_EQ(platform::view_copy(view, 2 * 4096, out, sizeof out), -1);
    // And the guard is ready for the next copy.
    EXPECT_EQ(platform::view_copy(view, 4096, out, sizeof out), -1);
    platform::stream_close(s);
}

}  // namespace
}  // namespace platform_tests
