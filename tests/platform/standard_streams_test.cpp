// The scratch file and the standard streams: a scratch file reads back what
// was written to it and leaves no name behind in the folder for temporary
// files, also where the file system makes no nameless files; writes to
// standard output reach it whole, and a reader that went away or a failing
// write is a failure the caller sees, never a signal that ends the process.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::call;

using standard_streams_test = platform_test;

TEST_F(standard_streams_test, a_scratch_file_reads_back_and_leaves_no_name) {
    make_directory("TMP");
    set_env("TMPDIR", path("TMP").c_str());
    struct scratch_case {
        const char* name;
        bool nameless_refused;  // the file system makes no nameless files: a named one, unlinked at once
    };
    for (const scratch_case c : {scratch_case{"nameless", false}, scratch_case{"named then unlinked", true}}) {
        SCOPED_TRACE(c.name);
        if (c.nameless_refused) platform::posix::fail_once_after(call::open, 0, EOPNOTSUPP);
        platform::stream* scratch = platform::open_scratch_file();
        ASSERT_NE(scratch, nullptr);
        EXPECT_TRUE(names_in("TMP").empty());
        const std::string text(10000, 'q');
        ASSERT_EQ(platform::stream_write(text.data(), 1, text.size(), scratch), text.size());
        ASSERT_EQ(platform::stream_seek(scratch, 0, platform::seek_start), 0);
        std::string back(text.size(), '\0');
        EXPECT_EQ(platform::stream_read(back.data(), 1, back.size(), scratch), back.size());
        EXPECT_EQ(back, text);
        EXPECT_EQ(platform::stream_close(scratch), 0);
        EXPECT_TRUE(names_in("TMP").empty());
        platform::posix::reset_for_tests();
    }
    set_env("TMPDIR", path("MISSING").c_str());
    EXPECT_EQ(platform::open_scratch_file(), nullptr);
}

// Standard output pointed at a pipe for the one call.
struct output_to_pipe {
    int ends[2] = {-1, -1};
    int saved = -1;
    output_to_pipe() {
        if (pipe(ends) != 0) return;
        saved = dup(STDOUT_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
    }
    void restore() {
        if (saved < 0) return;
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
    }
    ~output_to_pipe() {
        restore();
        if (ends[0] >= 0) close(ends[0]);
    }
};

TEST_F(standard_streams_test, writes_reach_standard_output_whole_and_failures_are_returned) {
    {
        output_to_pipe out;
        ASSERT_GE(out.saved, 0);
        const std::string line = "1\tGENERAL\tC:\\RG\\GENERAL.DIR\n";
        const int written = platform::write_standard(platform::standard_output, line.data(), line.size());
        out.restore();
        EXPECT_EQ(written, 0);
        std::string got(line.size(), '\0');
        EXPECT_EQ(read(out.ends[0], got.data(), got.size()), static_cast<ssize_t>(line.size()));
        EXPECT_EQ(got, line);
    }
    {
        // The reader went away: EPIPE, and the process goes on.
        output_to_pipe out;
        ASSERT_GE(out.saved, 0);
        close(out.ends[0]);
        out.ends[0] = -1;
        errno = 0;
        const int written = platform::write_standard(platform::standard_output, "x\n", 2);
        const int error = errno;
        out.restore();
        EXPECT_EQ(written, -1);
        EXPECT_EQ(error, EPIPE);
    }
    {
        output_to_pipe out;
        ASSERT_GE(out.saved, 0);
        platform::posix::fail_once_after(call::write, 0, ENOSPC);
        const int written = platform::write_standard(platform::standard_output, "x\n", 2);
        out.restore();
        EXPECT_EQ(written, -1);
    }
    EXPECT_EQ(platform::write_standard(7, "x", 1), -1);
}

}  // namespace
}  // namespace platform_tests
