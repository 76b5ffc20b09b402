// The pseudo-terminal runner that every end-to-end test goes through: where
// each output stream lands, the exact environment and directory, the exit
// status, and the file-size limit of the disk-full tests.
#include "tests/e2e/pty_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tests/e2e/sample_tree.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The two entries are the whole environment the script is given: PATH lets it find env, stty and
// head, and ONLY is the marker that the environment test looks for.
pty_options shell(const std::string& script) {
    pty_options options;
    options.program = "/bin/sh";
    options.arguments = {"-c", script};
    options.environment = {"PATH=/usr/bin:/bin", "ONLY=this"};
    return options;
}

TEST(pty_run, each_stream_lands_where_its_route_says) {
    temp_dir temp;
    // stty reports the terminal that is its standard input, so "25 80" also shows that the child's
    // input is the terminal.
    pty_options options = shell("printf out; printf err >&2; printf tty >/dev/tty; stty size >/dev/tty");
    options.stdout_route = output_route::pipe;
    options.stderr_route = output_route::file;
    options.stderr_file = temp.path() / "stderr.txt";

    const pty_result result = pty_run(options);

    EXPECT_EQ(result.stdout_bytes, "out");
    EXPECT_EQ(read_bytes(options.stderr_file), (sample::bytes{'e', 'r', 'r'}));
    EXPECT_THAT(result.terminal, HasSubstr("tty"));
    EXPECT_THAT(result.terminal, HasSubstr("25 80"));
    EXPECT_THAT(result.terminal, Not(HasSubstr("out")));
    EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe();
}

TEST(pty_run, child_gets_exactly_the_environment_and_directory_given) {
    temp_dir temp;
    pty_options options = shell("env; pwd; exit 7");
    options.cwd = temp.path();
    options.stdout_route = output_route::pipe;

    const pty_result result = pty_run(options);

    EXPECT_THAT(result.stdout_bytes, HasSubstr("ONLY=this\n"));
    EXPECT_THAT(result.stdout_bytes, Not(HasSubstr("HOME=")));
    // pwd prints the path with symbolic links resolved, so the expected path is resolved too; a
    // temporary directory behind a link would differ otherwise.
    EXPECT_THAT(result.stdout_bytes, HasSubstr(fs::canonical(temp.path()).string() + "\n"));
    EXPECT_TRUE(result.exited && result.exit_code == 7) << result.describe();
}

TEST(pty_run, a_signal_and_a_missing_program_are_told_apart_from_exit_codes) {
    // $$ is the shell's own process number, so the program started by the runner is the one that
    // dies, not a child of it.
    const pty_result killed = pty_run(shell("kill -TERM $$"));
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.signal, SIGTERM);

    pty_options missing = shell("");
    // No shell is there to report the failure, so 127 has to come from the runner's side, as an
    // ordinary exit.
    missing.program = "/nonexistent/program";
    const pty_result not_run = pty_run(missing);
    EXPECT_TRUE(not_run.exited && not_run.exit_code == 127) << not_run.describe();
}

TEST(pty_run, file_size_limit_makes_writes_past_it_fail_instead_of_killing) {
    temp_dir temp;
    // The status goes to the terminal because the size limit holds for regular files and cannot
    // stop that write.
    pty_options options = shell("head -c 5000 /dev/zero > big; echo status $? > /dev/tty");
    options.cwd = temp.path();
    options.file_size_limit = 1000;

    const pty_result result = pty_run(options);

    // The write that crosses the limit is cut short there, so 1000 of the 5000 bytes stay.
    EXPECT_EQ(fs::file_size(temp.path() / "big"), 1000u);
    EXPECT_THAT(result.terminal, Not(HasSubstr("status 0")));
    EXPECT_TRUE(result.exited) << result.describe();
}

}  // namespace
}  // namespace e2e
