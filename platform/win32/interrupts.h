// What the reset between tests needs from the interrupt handling.
#pragma once

namespace platform::win32 {

// Forgets that the console control handler was installed, so that the next
// note_interrupts or hold_interrupts installs it again through the call
// table (a test's stand-in gets hold of it so). A handler installed before
// stays with Windows; it does the same as the new one.
void forget_console_handler();

}  // namespace platform::win32
