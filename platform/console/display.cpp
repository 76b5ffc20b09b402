// The process's one grid and its terminal: opening /dev/tty, the frame
// limit, the final frame at program end, and the restore on SIGINT/SIGTERM.
#include "platform/console/display.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>

#include "platform/console/terminal_renderer.h"
#include "platform/file_services.h"

namespace console {
namespace {

constexpr int default_columns = 80;
constexpr int default_rows = 25;
constexpr int largest_side = 255;  // screen positions are 8-bit
// About 30 frames a second: a million progress updates cost a few hundred frames.
constexpr auto frame_interval = std::chrono::milliseconds(33);

struct display_state {
    std::unique_ptr<cell_grid> grid;
    std::unique_ptr<terminal_renderer> renderer;  // only with a terminal
    int terminal_fd = -1;
    bool utf8 = false;
    bool attached = false;  // made by display_open: shows itself at program end
    bool closed = false;
    bool end_actions_registered = false;
    bool frame_composed = false;
    std::chrono::steady_clock::time_point last_frame{};
};

display_state the_display;

// The time for the frame limit. A change of the grid asks for it every time,
// up to a million times a second, and a precise clock can cost more than the
// change itself (in a virtual machine especially); a clock of a few
// milliseconds' resolution is plenty for frames 33 ms apart.
std::chrono::steady_clock::time_point frame_clock_now() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                                     std::chrono::nanoseconds(now.tv_nsec));
#endif
    return std::chrono::steady_clock::now();
}

// The terminal as the signal handler sees it; -1 when there is nothing to restore.
volatile std::sig_atomic_t signal_terminal_fd = -1;

// Only write() and _exit(): both are async-signal-safe, and the bytes are fixed.
extern "C" void restore_terminal_and_exit(int signal_number) {
    const int fd = signal_terminal_fd;
    if (fd >= 0) {
        const std::string_view restore = terminal_renderer::restore_sequence;
        std::size_t sent = 0;
        while (sent < restore.size()) {
            const ssize_t written = ::write(fd, restore.data() + sent, restore.size() - sent);
            if (written > 0)
                sent += static_cast<std::size_t>(written);
            else if (written < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    }
    _exit(128 + signal_number);
}

// Only a signal that would end the process as it stands: one that the
// caller chose to ignore stays ignored, and one that the program handles
// itself (noting an interrupt, to end through its own message and program
// end, which restores the terminal) keeps its handler.
void install_signal_handlers() {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) != 0) continue;
        if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = restore_terminal_and_exit;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

void register_end_actions() {
    if (the_display.end_actions_registered) return;
    the_display.end_actions_registered = true;
    platform::at_program_end(display_close);
    // Also when the process ends without end_program; display_close runs once.
    std::atexit(display_close);
}

int clamped_side(int side, int fallback) {
    if (side <= 0) return fallback;
    return std::min(side, largest_side);
}

// Every frame composed counts towards the limit, also one that found no cell
// to send: composing is a pass over the whole grid, and a run can change the
// grid a million times without changing what it shows (the same text
// written again where it stands).
void send_frame(std::chrono::steady_clock::time_point now) {
    the_display.renderer->render(*the_display.grid);
    the_display.frame_composed = true;
    the_display.last_frame = now;
}

bool renders() { return the_display.renderer && !the_display.closed; }

}  // namespace

void display_open() {
    if (the_display.grid) return;

    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    int columns = default_columns;
    int rows = default_rows;
    winsize size{};
    if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = clamped_side(size.ws_col, default_columns);
        rows = clamped_side(size.ws_row, default_rows);
    }

    the_display.grid = std::make_unique<cell_grid>(columns, rows);
    the_display.terminal_fd = fd;
    the_display.utf8 = locale_is_utf8();
    the_display.attached = true;
    the_display.closed = false;
    if (fd >= 0) {
        the_display.renderer = std::make_unique<terminal_renderer>(fd, the_display.utf8);
        signal_terminal_fd = fd;
        install_signal_handlers();
    }
    register_end_actions();
}

void display_open_detached(int columns, int rows, std::uint8_t attribute) {
    if (the_display.attached) display_close();
    signal_terminal_fd = -1;
    the_display.renderer.reset();
    if (the_display.terminal_fd >= 0) ::close(the_display.terminal_fd);
    the_display.terminal_fd = -1;
    the_display.attached = false;
    the_display.closed = false;
    the_display.frame_composed = false;
    the_display.grid = std::make_unique<cell_grid>(clamped_side(columns, 1), clamped_side(rows, 1), attribute);
}

cell_grid& display_grid() {
    if (!the_display.grid) display_open();
    return *the_display.grid;
}

void display_changed() {
    if (!renders()) return;
    const auto now = frame_clock_now();
    // The first frame goes at once; later ones (also after a failed write) wait their turn.
    if (the_display.frame_composed && now - the_display.last_frame < frame_interval) return;
    send_frame(now);
}

void display_flush() {
    if (renders()) send_frame(frame_clock_now());
}

void display_close() {
    if (!the_display.attached || the_display.closed || !the_display.grid) return;
    the_display.closed = true;
    const cell_grid& grid = *the_display.grid;
    if (the_display.renderer) {
        // A terminal the program never drew on is left as it was.
        if (the_display.renderer->drawn() || grid.generation() != 0) the_display.renderer->finish(grid);
        signal_terminal_fd = -1;
        return;
    }
    write_all(STDERR_FILENO, grid_plain_text(grid, the_display.utf8));
}

int display_terminal_fd() {
    if (!the_display.grid) display_open();
    return the_display.terminal_fd;
}

}  // namespace console
