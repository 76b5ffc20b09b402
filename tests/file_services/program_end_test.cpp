// Program end, on every platform: the streams still open are written out and
// closed, and then a test's handler stands in for the exit.
#include "platform/file_services.h"
#include "tests/file_services/file_services_fixture.h"
#include "tests/fixture/run_fixture.h"

namespace file_services_tests {
namespace {

using program_end = file_services_test;

TEST_F(program_end, the_test_handler_stands_in_for_the_exit_once_every_stream_is_closed) {
    // Shared, so that the test can read the file meanwhile.
    platform::stream* s = open("out", "wb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(platform::stream_write("buffered", 8, 1, s), 1u);
    EXPECT_EQ(read_file("out"), "");
    platform::testing::set_end_handler(run_fixture::throw_program_ended);
    try {
        platform::end_program(7);
        ADD_FAILURE() << "end_program returned";
    } catch (const run_fixture::program_ended& ended) {
        EXPECT_EQ(ended.exit_code, 7);
    }
    platform::testing::set_end_handler(nullptr);
    EXPECT_EQ(read_file("out"), "buffered");
    platform::stream* again = open("out", "rb", platform::deny_read_write);
    EXPECT_NE(again, nullptr) << "the stream's sharing was released";
    platform::stream_close(again);
    EXPECT_EQ(platform::delete_file(path("out").c_str()), 0) << "closed";
}

}  // namespace
}  // namespace file_services_tests
