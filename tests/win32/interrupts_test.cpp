// Interrupt requests on Win32: a Ctrl+C or Ctrl+Break is noted instead of
// ending the process, and once interrupts are held it is neither acted on
// nor noted. The handler is taken from the call seam and called as Windows
// would call it (wine sends no console events to a process without a
// console window).
#include <windows.h>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

class interrupts_test : public win32_test {};

PHANDLER_ROUTINE installed = nullptr;

TEST_F(interrupts_test, a_ctrl_c_is_noted_and_then_held) {
    platform::win32::syscalls().set_console_ctrl_handler = [](PHANDLER_ROUTINE handler, BOOL add) -> BOOL {
        if (add) installed = handler;
        return TRUE;
    };
    ASSERT_EQ(platform::note_interrupts(), 0);
    ASSERT_NE(installed, nullptr);
    EXPECT_FALSE(platform::interrupt_requested());
    EXPECT_TRUE(installed(CTRL_C_EVENT));  // handled: the process goes on
    EXPECT_TRUE(platform::interrupt_requested());
    ASSERT_EQ(platform::note_interrupts(), 0);  // noting again starts afresh
    EXPECT_FALSE(platform::interrupt_requested());
    EXPECT_TRUE(installed(CTRL_BREAK_EVENT));
    EXPECT_TRUE(platform::interrupt_requested());

    ASSERT_EQ(platform::note_interrupts(), 0);
    ASSERT_EQ(platform::hold_interrupts(), 0);
    EXPECT_TRUE(installed(CTRL_C_EVENT));
    EXPECT_FALSE(platform::interrupt_requested());
}

}  // namespace
}  // namespace win32_tests
