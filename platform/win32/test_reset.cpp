/*
 * Brings the process-wide state of the Win32 layer back to its start between tests, the remembered
 * directory spellings included.
 */
#include "platform/win32/test_reset.h"

#include "platform/win32/directory_spellings.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/interrupts.h"
#include "platform/win32/syscalls.h"

namespace platform::win32 {

void reset_for_tests() {
    reset_syscalls();
    forget_console_handler();
    forget_volume_serials();
    forget_directory_spellings();
}

}  // namespace platform::win32
