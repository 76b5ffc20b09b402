// The display at program end, in a child process: on a pseudo-terminal the
// final frame and the restore, also after SIGTERM; with no controlling
// terminal, or a TERM that cannot be drawn on (dumb, empty or unset), the
// screen as plain text on standard error. Standard output gets nothing
// either way.
#include "platform/console/display.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/console/conio.h"
#include "platform/file_services.h"
#include "tests/console/vterm_screen.h"

namespace {

constexpr std::string_view restore = "\x1b[?7h\x1b[0m\x1b[?25h";

// What the child draws: a banner with a code page 437 glyph on row 1, an
// error on row 11, the cursor at column 1 of row 12.
void draw_sample_screen() {
    setenv("LC_ALL", "C.UTF-8", 1);
    console::conio_clear_screen();
    console::conio_textcolor(14);
    console::conio_cputs("VELTRASK \xF9 D");
    console::conio_gotoxy(1, 11);
    console::conio_textcolor(12);
    console::conio_cputs("Error opening \"X\".");
    console::conio_gotoxy(1, 12);
}

// The sample screen as plain text: its rows down to the last non-blank one.
const std::string sample_screen_record = "VELTRASK \u2219 D\n" + std::string(9, '\n') + "Error opening \"X\".\n";

std::string read_all(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of file, or EIO once a terminal's child is gone
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

int exit_status_of(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct terminal_run {
    std::string terminal;  // everything the child sent to its terminal
    std::string output;    // its standard output
    std::string errors;    // its standard error
    int exit_status;
};

// Runs `body` in a child whose controlling terminal is a fresh 80 x 25
// pseudo-terminal of type xterm, whatever TERM the tests run with; its
// standard output and standard error go to pipes instead.
template <typename Body>
terminal_run run_on_terminal(Body body) {
    int output[2], errors[2];
    if (pipe(output) != 0) return {"", "", "", -1};
    if (pipe(errors) != 0) {
        close(output[0]);
        close(output[1]);
        return {"", "", "", -1};
    }
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        for (const int fd : {output[0], output[1], errors[0], errors[1]}) close(fd);
        setenv("TERM", "xterm", 1);
        body();
        _exit(99);
    }
    close(output[1]);
    close(errors[1]);
    terminal_run run{"", "", "", -1};
    if (child > 0) {
        run.terminal = read_all(master);
        close(master);
        run.output = read_all(output[0]);
        run.errors = read_all(errors[0]);
        run.exit_status = exit_status_of(child);
    }
    close(output[0]);
    close(errors[0]);
    return run;
}

TEST(display, final_frame_on_the_terminal_leaves_the_screen_and_restores_it) {
    const terminal_run run = run_on_terminal([] {
        draw_sample_screen();
        platform::end_program(0);
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "") << "a screen drawn leaves no record";
    ASSERT_GE(run.terminal.size(), restore.size());
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - restore.size()), restore);

    testing_support::vterm_screen terminal(80, 25);
    terminal.feed(run.terminal);
    EXPECT_EQ(terminal.row_text(0).substr(0, 13), "VELTRASK \xF9 D ");
    EXPECT_EQ(terminal.row_attributes(0).substr(0, 26), "0E0E0E0E0E0E0E0E0E0E0E0E07");
    EXPECT_EQ(terminal.row_text(10).substr(0, 19), "Error opening \"X\". ");
    EXPECT_EQ(terminal.row_attributes(10).substr(0, 4), "0C0C");
    EXPECT_EQ(terminal.cursor_row(), 11);
    EXPECT_EQ(terminal.cursor_column(), 0);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.scrolled_rows(), 0);
}

TEST(display, sigterm_restores_the_terminal_and_exits_with_128_plus_the_signal) {
    const terminal_run run = run_on_terminal([] {
        draw_sample_screen();
        raise(SIGTERM);
    });
    EXPECT_EQ(run.exit_status, 128 + SIGTERM);
    EXPECT_EQ(run.output, "");
    ASSERT_GE(run.terminal.size(), restore.size());
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - restore.size()), restore);
}

TEST(display, without_a_terminal_the_screen_goes_to_standard_error_as_text) {
    int output[2], errors[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();  // no controlling terminal from here on
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        for (const int fd : {output[0], output[1], errors[0], errors[1]}) close(fd);
        draw_sample_screen();
        platform::end_program(3);
    }
    close(output[1]);
    close(errors[1]);
    const std::string error_text = read_all(errors[0]);
    const std::string output_text = read_all(output[0]);
    close(errors[0]);
    close(output[0]);

    EXPECT_EQ(exit_status_of(child), 3);
    EXPECT_EQ(output_text, "");
    EXPECT_EQ(error_text, sample_screen_record);
}

// A terminal whose type cannot take cursor or colour sequences is never
// written to: the screen goes to standard error as where there is none.
TEST(display, a_terminal_of_type_dumb_empty_or_unset_gets_nothing_and_the_screen_goes_to_standard_error) {
    for (const char* type : {static_cast<const char*>(nullptr), "dumb", ""}) {
        SCOPED_TRACE(type == nullptr ? "TERM unset" : std::string("TERM=") + type);
        const terminal_run run = run_on_terminal([type] {
            if (type == nullptr)
                unsetenv("TERM");
            else
                setenv("TERM", type, 1);
            draw_sample_screen();
            platform::end_program(0);
        });
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.terminal, "") << "nothing is drawn";
        EXPECT_EQ(run.errors, sample_screen_record);
    }
}

TEST(display, detached_grid_has_the_size_asked_for_and_no_terminal) {
    console::display_open_detached(132, 50, 0x1F);
    EXPECT_EQ(console::display_grid().columns(), 132);
    EXPECT_EQ(console::display_grid().rows(), 50);
    EXPECT_EQ(console::display_grid().at(131, 49).attribute, 0x1F);
    EXPECT_FALSE(console::display_has_screen());
    console::display_changed();
    console::display_flush();
    console::display_close();
}

}  // namespace
