// The screen text interface: positioned, coloured text on an 80 x 25 text
// screen, the message area through which every failure ends the program, and
// the exit at a chosen row.
//
// Positions are a column and a row counted from 1 at the top-left corner.
// Attributes are PC text attributes: bits 0-3 foreground, 4-6 background,
// 7 blink. screen_start, print_at, set_text_position, set_text_colour and
// build_letter come from the build's back end (screen/dos or screen/os2);
// show_message and quit_at_row are the same in both builds.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

// Attributes the program uses, all on black.
inline constexpr std::uint8_t light_grey = 7;
inline constexpr std::uint8_t light_red = 12;
inline constexpr std::uint8_t yellow = 14;
inline constexpr std::uint8_t white = 15;

// --- From the back end ---

// Readies the screen: every cell blank, the cursor at (1, 1).
void screen_start();

// Formats printf-style (into the back end's fixed buffer, cut at its limit)
// and shows the text from (column, row) in the attribute.
void print_at(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Puts the visible cursor at (column, row).
void set_text_position(std::uint8_t column, std::uint8_t row);

// Makes the value the back end's current attribute.
void set_text_colour(std::uint8_t attribute);

// 'D' for the DOS build, 'O' for the OS/2 build.
char build_letter();

// --- The same in both builds ---

// show_message modes.
inline constexpr std::uint8_t message_show = 0;           // show the text and go on
inline constexpr std::uint8_t message_show_and_end = 1;   // show the text, end with the exit code
inline constexpr std::uint8_t message_clear = 2;          // clear the message area and go on
inline constexpr std::uint8_t message_open_error = 3;     // "Error opening "<text>".", end with the exit code

// The message area is rows 11 to 23 from column 1, in attribute 12. Returns
// in modes 0 and 2; ends the program in modes 1 and 3.
//
// A `reason` (why what the text reports happened, in plain words) stands on
// the row after the text in modes 0, 1 and 3. The two rows are kept
// together: when only the area's last row is left, the area is cleared
// first. Modes 0 and 1 then count both rows as shown; mode 3 moves the next
// message's row on by neither, and leaves the cursor below the reason.
void show_message(const char* text, std::uint8_t mode, std::uint8_t exit_code, const char* reason = nullptr);

// Cursor to column 1 of `row`, attribute 7, then ends the program.
[[noreturn]] void quit_at_row(std::uint8_t exit_code, std::uint8_t row);

// `draw` is called first in every show_message from now on (nullptr: no
// call): text drawn less often than it changes, such as a scan's progress,
// is brought up to date there, so that a message, and a run's early end,
// finds the screen as if it had been drawn at every change.
void set_before_message(void (*draw)());

// The final screen written as text (a run with no terminal, a scheduled
// job's log) begins with a line of the local time now, in ISO 8601, and
// `program` (the name and version). Called once, as the run starts.
void head_run_record(const char* program);
// ... and ends with the line `closing` makes of the exit code.
void close_run_record_with(std::string (*closing)(int exit_code));

// Tests: the row of the next message, and a way back to the start state.
std::uint8_t message_row();
void reset_message_row();

}  // namespace screen
