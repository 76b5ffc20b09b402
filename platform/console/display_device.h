// The platform's screen under the display: what shows the grid and where
// keystrokes come from. CMake builds one implementation: the terminal
// (/dev/tty) on POSIX in terminal_display.cpp and terminal_keyboard.cpp, the
// Win32 console in win32_console_display.cpp and win32_console_keyboard.cpp.
// The display (display.cpp) keeps the grid, the frame limit and program end,
// and is the only caller of the screen functions; the Vio/Kbd stand-in calls
// the keyboard and the bell.
#pragma once

#include "platform/console/cell_grid.h"
#include "platform/console/terminal_keys.h"

namespace console::display_device {

// Takes the platform's screen for the process. True when there is one; its
// size then replaces *columns and *rows where it reports one.
bool open(int* columns, int* rows);

// Shows what changed of the grid since the last frame (cells and cursor).
void show_frame(const cell_grid& grid);

// The final frame, and the screen handed back as the program found it for
// whatever runs next (cursor shown, colours and modes restored). Nothing when
// the screen was never drawn on and the grid never changed.
void show_final_frame(const cell_grid& grid);

// Lets go of the screen without a final frame.
void release();

// Where there is no screen: the final screen as plain text on standard error.
void write_screen_record(const cell_grid& grid);

// Rings the screen's bell, when there is a screen.
void ring_bell();

// The next keystroke from the platform's keyboard, taken out of its input
// when `take`; with `wait`, waits for one (the display first shows the
// latest frame). `failed` when there is no keyboard to read.
enum class key_outcome { got, none, failed };
key_outcome next_key(bool wait, bool take, vio::key_info* key);

}  // namespace console::display_device
