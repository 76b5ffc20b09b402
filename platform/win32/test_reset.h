// The reset between tests of the Win32 file services: the call table as
// reset_syscalls() leaves it, the console control handler to be installed
// again, and no volume serial number known.
#pragma once

namespace platform::win32 {

// Puts every real call back, clears every injected failure and count, and
// forgets that the console control handler was installed, so that a test's
// stand-in for SetConsoleCtrlHandler sees the next installation, and the
// volume serial numbers met so far, so that a test's stand-ins see each
// volume asked for again.
void reset_for_tests();

}  // namespace platform::win32
