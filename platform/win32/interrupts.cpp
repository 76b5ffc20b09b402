// Interrupt requests on Win32: the console's control events (Ctrl+C,
// Ctrl+Break, the console window closed, logoff, shutdown) reach the
// process on a thread of their own, through SetConsoleCtrlHandler.
//
// note_interrupts: an event is noted and the process goes on; the run asks
// interrupt_requested() at its safe points. hold_interrupts: an event is
// neither acted on nor noted. A handler that returns TRUE keeps Windows from
// ending the process for Ctrl+C and Ctrl+Break; for the close, logoff and
// shutdown events Windows ends the process once the handler returns (or
// after a few seconds), so for those the handler of a held run waits for the
// end of the program instead, which Windows allows for up to its limit.
#include <windows.h>

#include <atomic>

#include "platform/file_services.h"
#include "platform/win32/interrupts.h"
#include "platform/win32/syscalls.h"

namespace platform {

namespace {

enum class interrupt_mode { ending, noted, held };

std::atomic<interrupt_mode> mode{interrupt_mode::ending};
std::atomic<bool> requested{false};
bool handler_installed = false;

bool ends_the_process_anyway(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI on_control_event(DWORD event) {
    switch (mode.load()) {
    case interrupt_mode::ending:
        return FALSE;  // the next handler, in the end the system's: the process ends
    case interrupt_mode::noted:
        requested = true;
        // The run ends through its own message at its next safe point.
        if (ends_the_process_anyway(event)) Sleep(INFINITE);
        return TRUE;
    case interrupt_mode::held:
        if (ends_the_process_anyway(event)) Sleep(INFINITE);
        return TRUE;
    }
    return FALSE;
}

int enter_mode(interrupt_mode wanted) {
    mode = wanted;
    if (handler_installed) return 0;
    if (!win32::syscalls().set_console_ctrl_handler(on_control_event, TRUE)) return -1;
    handler_installed = true;
    return 0;
}

}  // namespace

int note_interrupts() {
    requested = false;
    return enter_mode(interrupt_mode::noted);
}

bool interrupt_requested() { return requested.load(); }

int hold_interrupts() { return enter_mode(interrupt_mode::held); }

namespace win32 {

void forget_console_handler() { handler_installed = false; }

}  // namespace win32

}  // namespace platform
