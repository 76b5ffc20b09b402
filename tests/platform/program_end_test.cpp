// Program end on POSIX (the test handler's case, of every platform, is in
// tests/file_services): open streams are written out and closed before the
// actions run and the process ends with the code; interrupts held or noted.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using posix_program_end = platform_test;

std::string written_path;  // for the actions, which take no arguments

void report_file() {
    std::ifstream in(written_path, std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "first:%s\n", contents.c_str());
}
void report_second() { std::fprintf(stderr, "second\n"); }

void write_and_end(const std::string& file, int code) {
    platform::stream* s = platform::open_shared(file.c_str(), "wb", platform::deny_read_write);
    if (s == nullptr) std::_Exit(100);
    platform::stream_write("buffered", 8, 1, s);
    platform::end_program(code);
}

TEST_F(posix_program_end, streams_are_written_out_then_actions_run_in_order) {
    written_path = path("out");
    EXPECT_EXIT(
        {
            platform::at_program_end(report_file);
            platform::at_program_end(report_second);
            write_and_end(written_path, 5);
        },
        ::testing::ExitedWithCode(5), "first:buffered\nsecond");
    EXPECT_EQ(read_file("out"), "buffered");
}

TEST_F(posix_program_end, exit_code_keeps_eight_bits) {
    EXPECT_EXIT(write_and_end(path("out"), 255), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(write_and_end(path("out"), 0), ::testing::ExitedWithCode(0), "");
}

TEST_F(posix_program_end, held_interrupts_never_cut_the_program_short) {
    EXPECT_EXIT(
        {
            if (platform::hold_interrupts() != 0) std::_Exit(100);
            for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) raise(signal_number);
            platform::end_program(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(posix_program_end, noted_interrupts_are_told_and_ignored_ones_stay_ignored) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                if (platform::interrupt_requested()) std::_Exit(100);
                if (platform::note_interrupts() != 0) std::_Exit(101);
                raise(signal_number);
                platform::end_program(platform::interrupt_requested() ? 3 : 102);
            },
            ::testing::ExitedWithCode(3), "")
            << signal_number;
        // nohup and the like: the caller's choice holds, nothing is noted.
        EXPECT_EXIT(
            {
                signal(signal_number, SIG_IGN);
                if (platform::note_interrupts() != 0) std::_Exit(101);
                raise(signal_number);
                platform::end_program(platform::interrupt_requested() ? 102 : 4);
            },
            ::testing::ExitedWithCode(4), "")
            << signal_number;
    }
}

}  // namespace
}  // namespace platform_tests
