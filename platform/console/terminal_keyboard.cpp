// The terminal's keyboard on POSIX: termios raw mode and poll.
#include "platform/console/terminal_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_services.h"

namespace console {

namespace {

struct raw_state {
    bool raw = false;
    bool restore_registered = false;
    int restore_fd = -1;  // our own duplicate, valid whatever happens to the display's
    termios saved{};
};
raw_state terminal;

void restore_terminal() {
    if (!terminal.raw) return;
    terminal.raw = false;
    tcsetattr(terminal.restore_fd, TCSANOW, &terminal.saved);
}

}  // namespace

void keyboard_make_raw(int fd) {
    if (terminal.raw) return;
    if (terminal.restore_fd < 0) terminal.restore_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (terminal.restore_fd < 0 || tcgetattr(terminal.restore_fd, &terminal.saved) != 0) return;
    termios raw = terminal.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(terminal.restore_fd, TCSANOW, &raw) != 0) return;
    terminal.raw = true;
    if (!terminal.restore_registered) {
        terminal.restore_registered = true;
        platform::at_program_end(restore_terminal);
        std::atexit(restore_terminal);  // also when the process ends another way
    }
}

long keyboard_read(int fd, std::uint8_t* into, std::size_t room, int timeout_ms) {
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, timeout_ms);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return -1;
        if (polled == 0) return 0;
        const ssize_t got = ::read(fd, into, room);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return -1;
        return got;
    }
}

void keyboard_bell(int fd) {
    const char bell = '\a';
    while (::write(fd, &bell, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace console
