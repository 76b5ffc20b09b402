#include "platform/win32/test_reset.h"

#include "platform/win32/interrupts.h"
#include "platform/win32/syscalls.h"

namespace platform::win32 {

void reset_for_tests() {
    reset_syscalls();
    forget_console_handler();
}

}  // namespace platform::win32
