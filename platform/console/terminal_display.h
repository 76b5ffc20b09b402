// The POSIX screen under the display: the controlling terminal (/dev/tty),
// shown through the terminal renderer. display_device.h has its contract;
// this adds what the terminal keyboard needs.
#pragma once

namespace console {

// The terminal that the display opened, or -1 (no controlling terminal, or
// a detached grid).
int terminal_display_fd();

}  // namespace console
