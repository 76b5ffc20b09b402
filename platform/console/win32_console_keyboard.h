// The display's keyboard on Windows: key events of the console's input
// (CONIN$, ReadConsoleInputW) as the Vio/Kbd stand-in's keystrokes. Ctrl+C
// is a key, not an interrupt, from the first keystroke read until program
// end, as on a terminal in raw mode.
#pragma once

#include <windows.h>

#include "platform/console/terminal_keys.h"

namespace console {

// The keystroke of a console key event: a character key gives its character
// (as a code page 437 byte) and scan code; a key with no character gives 0,
// or 0xE0 for the grey keys beside the typing keys (the enhanced keys), and
// its scan code. False for a release, and for Shift, Ctrl, Alt and the lock
// keys on their own.
bool key_of_console_event(const KEY_EVENT_RECORD& event, vio::key_info* key);

}  // namespace console
