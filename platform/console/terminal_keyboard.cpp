// The display's keyboard on POSIX: the controlling terminal in raw mode for
// as long as the program runs (restored at program end), its bytes turned
// into keystrokes by decode_terminal_key (terminal_keys.h).
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "platform/console/display.h"
#include "platform/console/display_device.h"
#include "platform/console/terminal_display.h"
#include "platform/console/terminal_keys.h"
#include "platform/file_services.h"

namespace console::display_device {
namespace {

using vio::key_info;

// How long the rest of an escape sequence may take to arrive before a lone
// ESC counts as the Esc key.
constexpr int escape_wait_ms = 30;

struct terminal_input {
    bool raw = false;
    bool restore_registered = false;
    int restore_fd = -1;  // our own duplicate, valid whatever happens to the display's
    termios saved{};
    std::array<std::uint8_t, 64> pending{};  // read from the terminal, not yet handed out
    std::size_t pending_count = 0;
};
terminal_input input;

void restore_terminal() {
    if (!input.raw) return;
    input.raw = false;
    tcsetattr(input.restore_fd, TCSANOW, &input.saved);
}

// Raw mode on the terminal for as long as the program runs: keys arrive one
// by one, unechoed, Ctrl+C as a key. A descriptor that is not a terminal is
// read as it is.
void make_raw(int fd) {
    if (input.raw) return;
    if (input.restore_fd < 0) input.restore_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (input.restore_fd < 0 || tcgetattr(input.restore_fd, &input.saved) != 0) return;
    termios raw = input.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(input.restore_fd, TCSANOW, &raw) != 0) return;
    input.raw = true;
    if (!input.restore_registered) {
        input.restore_registered = true;
        platform::at_program_end(restore_terminal);
        std::atexit(restore_terminal);  // also when the process ends another way
    }
}

// Adds what the terminal has within timeout_ms (-1: until something comes)
// to the pending bytes. 1 when bytes came, 0 when none did, -1 when the
// terminal has ended or failed.
int read_more(int fd, int timeout_ms) {
    if (input.pending_count == input.pending.size()) return 1;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, timeout_ms);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return -1;
        if (polled == 0) return 0;
        const ssize_t got = ::read(fd, input.pending.data() + input.pending_count,
                                   input.pending.size() - input.pending_count);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return -1;
        input.pending_count += static_cast<std::size_t>(got);
        return 1;
    }
}

}  // namespace

key_outcome next_key(bool wait, bool take, key_info* key) {
    const int fd = display_has_screen() ? terminal_display_fd() : -1;
    if (fd < 0) return key_outcome::failed;
    make_raw(fd);
    if (read_more(fd, 0) < 0 && input.pending_count == 0) return key_outcome::failed;
    for (;;) {
        if (input.pending_count == 0) {
            if (!wait) return key_outcome::none;
            display_flush();  // the terminal shows the latest screen while we wait
            if (read_more(fd, -1) < 0) return key_outcome::failed;
            continue;
        }
        std::size_t used = vio::decode_terminal_key(input.pending.data(), input.pending_count, true, key);
        if (used == 0) {
            if (read_more(fd, escape_wait_ms) > 0) continue;
            used = vio::decode_terminal_key(input.pending.data(), input.pending_count, false, key);
        }
        if (take) {
            std::copy(input.pending.begin() + static_cast<std::ptrdiff_t>(used),
                      input.pending.begin() + static_cast<std::ptrdiff_t>(input.pending_count), input.pending.begin());
            input.pending_count -= used;
        }
        return key_outcome::got;
    }
}

}  // namespace console::display_device
