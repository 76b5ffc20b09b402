// The mapped view of a stream's file on POSIX (the cases of every platform
// are tests/file_services): a file cut short by another program after it
// was mapped, which must make a copy fail rather than end the process.
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using posix_file_view = platform_test;

TEST_F(posix_file_view, a_file_cut_short_after_mapping_makes_the_copy_fail_not_the_process) {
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
