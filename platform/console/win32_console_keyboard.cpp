#include "platform/console/win32_console_keyboard.h"

#include <cstdlib>

#include "platform/console/cp437_text.h"
#include "platform/console/display.h"
#include "platform/console/display_device.h"
#include "platform/file_services.h"

namespace console {
namespace {

constexpr std::uint8_t grey_key = 0xE0;

bool is_modifier(WORD virtual_key) {
    switch (virtual_key) {
        case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
        case VK_LWIN: case VK_RWIN:
            return true;
        default:
            return false;
    }
}

struct console_input {
    bool opened = false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool mode_changed = false;
    DWORD saved_mode = 0;
    bool has_pending = false;  // a keystroke read from the console, not yet handed out
    vio::key_info pending{};
    WORD pending_repeats = 0;
};

console_input input;

void restore_input_mode() {
    if (!input.mode_changed) return;
    input.mode_changed = false;
    SetConsoleMode(input.handle, input.saved_mode);
}

// The console's input, with Ctrl+C delivered as a key; INVALID_HANDLE_VALUE
// when the process has no console.
HANDLE console_input_handle() {
    if (input.opened) return input.handle;
    input.opened = true;
    input.handle = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input.handle == INVALID_HANDLE_VALUE) return input.handle;
    if (GetConsoleMode(input.handle, &input.saved_mode) &&
        SetConsoleMode(input.handle, input.saved_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT))) {
        input.mode_changed = true;
        platform::at_program_end(restore_input_mode);
        std::atexit(restore_input_mode);  // also when the process ends another way
    }
    return input.handle;
}

// Reads console events until one is a keystroke. With `wait` it blocks for
// one; without, it stops when the input holds no more events. 1 when a
// keystroke is pending, 0 when none came, -1 when the input failed.
int read_keystroke(HANDLE handle, bool wait) {
    while (!input.has_pending) {
        if (!wait) {
            DWORD available = 0;
            if (!GetNumberOfConsoleInputEvents(handle, &available)) return -1;
            if (available == 0) return 0;
        }
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!ReadConsoleInputW(handle, &record, 1, &read)) return -1;
        if (read == 0 || record.EventType != KEY_EVENT) continue;
        if (!key_of_console_event(record.Event.KeyEvent, &input.pending)) continue;
        input.has_pending = true;
        input.pending_repeats = record.Event.KeyEvent.wRepeatCount == 0 ? 1 : record.Event.KeyEvent.wRepeatCount;
    }
    return 1;
}

}  // namespace

bool key_of_console_event(const KEY_EVENT_RECORD& event, vio::key_info* key) {
    if (!event.bKeyDown || !key) return false;
    const auto scan = static_cast<std::uint8_t>(event.wVirtualScanCode & 0xFF);
    const WCHAR character = event.uChar.UnicodeChar;
    if (character != 0) {
        // Control characters (Ctrl+letter, Enter, Esc) are what they are, not glyphs.
        const std::uint8_t byte = character < 0x80 ? static_cast<std::uint8_t>(character) : cp437_byte_of(character);
        *key = vio::key_info{byte, scan, vio::key_complete, 0};
        return true;
    }
    if (is_modifier(event.wVirtualKeyCode)) return false;
    const std::uint8_t extended = (event.dwControlKeyState & ENHANCED_KEY) ? grey_key : 0;
    *key = vio::key_info{extended, scan, vio::key_complete, 0};
    return true;
}

namespace display_device {

key_outcome next_key(bool wait, bool take, vio::key_info* key) {
    if (!display_has_screen()) return key_outcome::failed;
    const HANDLE handle = console_input_handle();
    if (handle == INVALID_HANDLE_VALUE) return key_outcome::failed;
    if (!input.has_pending) {
        if (read_keystroke(handle, false) < 0) return key_outcome::failed;
        if (!input.has_pending) {
            if (!wait) return key_outcome::none;
            display_flush();  // the console shows the latest screen while we wait
            if (read_keystroke(handle, true) < 0) return key_outcome::failed;
        }
    }
    *key = input.pending;
    if (take && --input.pending_repeats == 0) input.has_pending = false;
    return key_outcome::got;
}

}  // namespace display_device
}  // namespace console
