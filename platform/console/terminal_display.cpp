// The display's screen on POSIX: the controlling terminal, its size, frames
// through the terminal renderer, and the restore on SIGINT/SIGTERM. A
// terminal whose type cannot take the renderer's sequences (TERM=dumb) counts
// as none; NO_COLOR draws it without colours (screen_conventions.h).
#include "platform/console/terminal_display.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string_view>

#include "platform/console/display.h"
#include "platform/console/display_device.h"
#include "platform/console/screen_conventions.h"
#include "platform/console/terminal_renderer.h"

namespace console {
namespace {

struct terminal_state {
    std::unique_ptr<terminal_renderer> renderer;
    int fd = -1;
    bool utf8 = false;
};

terminal_state the_terminal;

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

}  // namespace

int terminal_display_fd() { return the_terminal.fd; }

namespace display_device {

bool open(int* columns, int* rows) {
    the_terminal.utf8 = locale_is_utf8();
    if (!terminal_type_can_draw()) return false;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        *columns = size.ws_col;
        *rows = size.ws_row;
    }
    the_terminal.fd = fd;
    the_terminal.renderer = std::make_unique<terminal_renderer>(fd, the_terminal.utf8, colours_wanted());
    signal_terminal_fd = fd;
    install_signal_handlers();
    return true;
}

void show_frame(const cell_grid& grid) {
    if (the_terminal.renderer) the_terminal.renderer->render(grid);
}

void show_final_frame(const cell_grid& grid) {
    if (!the_terminal.renderer) return;
    // A terminal the program never drew on is left as it was.
    if (the_terminal.renderer->drawn() || grid.generation() != 0) the_terminal.renderer->finish(grid);
    signal_terminal_fd = -1;
}

void release() {
    signal_terminal_fd = -1;
    the_terminal.renderer.reset();
    if (the_terminal.fd >= 0) ::close(the_terminal.fd);
    the_terminal.fd = -1;
}

void write_screen_record(const cell_grid& grid) {
    write_all(STDERR_FILENO, screen_record(grid, display_record_heading(), display_record_closing(), the_terminal.utf8));
}

void ring_bell() {
    const int fd = the_terminal.fd;
    if (fd < 0) return;
    const char bell = '\a';
    while (::write(fd, &bell, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace display_device
}  // namespace console
