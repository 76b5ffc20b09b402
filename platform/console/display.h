// The one screen of the process: the cell grid that the conio and Vio
// stand-ins write, and the platform's screen it is shown on (the controlling
// terminal on POSIX, the console on Windows: display_device.h).
//
// display_open() is the first call of either stand-in: it takes the size of
// that screen (80 x 25 when there is none or it reports no size; at most 255
// either way, as positions are 8-bit), makes the grid, and from then on
// frames go to the screen, at most about 30 a second, with a final frame at
// program end. On POSIX, SIGINT and SIGTERM restore the terminal and end the
// process with 128 + the signal number, unless the program handles them
// itself.
// Without a screen (no controlling terminal, a terminal of type "dumb", no
// console) the final screen's non-blank rows are written as plain text to
// standard error at program end, after the record's heading line when the
// program gave one (display_set_record_heading).
// Nothing is ever written to standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/cell_grid.h"

namespace console {

// Idempotent. The grid starts blank in attribute 7 with the cursor at 0, 0.
void display_open();

// Tests: a grid of the given size (1 to 255 each way) with no screen and
// no output at exit. Replaces any earlier grid.
void display_open_detached(int columns, int rows, std::uint8_t attribute = 0x07);

// The grid; display_open() first if nothing opened it yet.
cell_grid& display_grid();

// Called by the stand-ins after each operation that changed the grid or the
// cursor: sends a frame when the last one is old enough.
void display_changed();

// Sends a frame now if anything changed since the last one: for a stand-in
// that is about to wait (for a key), so the screen shows the latest grid.
void display_flush();

// True when the grid is shown on the platform's screen; false without one
// and for a detached grid.
bool display_has_screen();

// The first line of the plain-text record of the final screen, for a log
// that must tell one run from the next (the program gives its start time and
// version). Nothing on a screen that is drawn.
void display_set_record_heading(std::string_view line);
const std::string& display_record_heading();

// The last line of that record: what `closing` makes of the exit code the
// program ends with (platform::program_exit_code). Empty with no closing,
// or where the program did not end through end_program.
void display_set_record_closing(std::string (*closing)(int exit_code));
std::string display_record_closing();

// Sends the final frame and restores the screen (on a terminal autowrap,
// cursor visibility, default colours). Runs at program end; idempotent.
void display_close();

}  // namespace console
