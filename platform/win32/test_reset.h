// The reset between tests of the Win32 file services: the call table as
// reset_syscalls() leaves it, and the console control handler to be
// installed again.
#pragma once

namespace platform::win32 {

// Puts every real call back, clears every injected failure and count, and
// forgets that the console control handler was installed, so that a test's
// stand-in for SetConsoleCtrlHandler sees the next installation.
void reset_for_tests();

}  // namespace platform::win32
