// A stand-in for the OS/2 video, keyboard and beep services that the OS/2
// screen back end calls, working on the process's one cell grid (display.h).
//
// One contract for the whole interface:
// - Rows and columns count from 0 at the top-left corner. The video or
//   keyboard handle argument is accepted and ignored: there is one screen.
// - Every call returns 0 or an error code; a refused call changes nothing.
//   A row or column outside the screen is refused (error_vio_row,
//   error_vio_col), so a caller's position 0 turned into 0xFFFF never wraps
//   into a valid cell.
// - Writes put characters and attributes straight into consecutive cells:
//   at the end of a row they go on at column 0 of the next, at the end of the
//   screen they stop and the rest is dropped. They never move the cursor and
//   never scroll. Every byte is a character (CR and LF included).
// - Reads go the same way and stop at the end of the screen; lengths that are
//   "in and out" come back as what was actually read.
// - The keyboard reads the test queue first, then the controlling terminal
//   in raw mode (restored at program end), with the terminal's escape
//   sequences for cursor and function keys turned into extended keys
//   (terminal_keys.h).
//
// The real services are 16-bit entry points that take 16:16 pointers; on the
// host a flat pointer does, so nothing here tiles or converts pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console/terminal_keys.h"

namespace console::vio {

using result_code = std::uint16_t;

inline constexpr result_code no_error = 0;
inline constexpr result_code error_invalid_parameter = 87;   // a missing pointer, a record too short
inline constexpr result_code error_vio_row = 358;            // row outside the screen
inline constexpr result_code error_vio_col = 359;            // column outside the screen
inline constexpr result_code error_invalid_frequency = 395;  // DosBeep outside 37..32767 Hz
inline constexpr result_code error_no_keyboard = 1000;       // this stand-in's own: no terminal to wait on

// The video mode. `length` is in and out: the bytes of the record that the
// caller wants filled (at least up to `type`), and on return the bytes
// filled. A field is filled only when it lies wholly inside `length`.
struct mode_info {
    std::uint16_t length = 0;
    std::uint8_t type = 0;     // 1: a colour text mode
    std::uint8_t colours = 0;  // colour bits: 4, 16 colours
    std::uint16_t col = 0;     // columns of the screen
    std::uint16_t row = 0;     // rows of the screen
    std::uint8_t reserved[26] = {};  // values this host does not have; left as they are
};
static_assert(sizeof(mode_info) == 34, "callers pass a record of 34 bytes");

// The cursor shape: first and last scan line (negative: per cent of the
// cell height), width (0 or 1: one column) and attribute (-1: hidden).
struct cursor_info {
    std::int16_t start = 0;
    std::int16_t end = 0;
    std::uint16_t width = 0;
    std::int16_t attribute = 0;
};
inline constexpr std::int16_t cursor_hidden = -1;

// KbdCharIn's wait flag.
inline constexpr std::uint16_t key_wait = 0;
inline constexpr std::uint16_t key_no_wait = 1;

// --- Video ---

result_code VioGetCurPos(std::uint16_t* row, std::uint16_t* column, std::uint16_t handle);
result_code VioSetCurPos(std::uint16_t row, std::uint16_t column, std::uint16_t handle);
result_code VioGetMode(mode_info* mode, std::uint16_t handle);
result_code VioGetCurType(cursor_info* cursor, std::uint16_t handle);
// Stores the shape; the grid's cursor is hidden exactly when attribute is -1.
result_code VioSetCurType(const cursor_info* cursor, std::uint16_t handle);

// `length` in bytes (two a cell: character, attribute); whole cells only.
result_code VioReadCellStr(std::uint8_t* cells, std::uint16_t* length, std::uint16_t row, std::uint16_t column,
                           std::uint16_t handle);
result_code VioReadCharStr(char* text, std::uint16_t* length, std::uint16_t row, std::uint16_t column,
                           std::uint16_t handle);

// `length` in bytes (two a cell); whole cells only.
result_code VioWrtCellStr(const std::uint8_t* cells, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                          std::uint16_t handle);
// Characters only; the cells keep their attributes.
result_code VioWrtCharStr(const char* text, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                          std::uint16_t handle);
// Characters, each in *attribute.
result_code VioWrtCharStrAtt(const char* text, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                             const std::uint8_t* attribute, std::uint16_t handle);
// *attribute over `count` cells; the characters stay.
result_code VioWrtNAttr(const std::uint8_t* attribute, std::uint16_t count, std::uint16_t row, std::uint16_t column,
                        std::uint16_t handle);
// The cell cell[0] (character), cell[1] (attribute) over `count` cells.
result_code VioWrtNCell(const std::uint8_t* cell, std::uint16_t count, std::uint16_t row, std::uint16_t column,
                        std::uint16_t handle);
// *character over `count` cells; the attributes stay.
result_code VioWrtNChar(const char* character, std::uint16_t count, std::uint16_t row, std::uint16_t column,
                        std::uint16_t handle);

// --- Keyboard ---

// The next keystroke, taken out of the input. With key_wait it waits for one
// (error_no_keyboard when there is nothing to wait on); with key_no_wait and
// nothing there, the record comes back with status 0.
result_code KbdCharIn(key_info* key, std::uint16_t wait, std::uint16_t handle);
// The next keystroke without taking it and without waiting; status 0 when
// there is none.
result_code KbdPeek(key_info* key, std::uint16_t handle);

// --- Beep ---

// Rings the terminal's bell (BEL), when there is a terminal. The terminal
// chooses the pitch and length, so the call does not wait for `duration_ms`.
result_code DosBeep(std::uint32_t frequency_hz, std::uint32_t duration_ms);

namespace testing {
// Keystrokes that KbdCharIn and KbdPeek hand out before any from the terminal.
void kbd_queue_push(std::uint8_t character, std::uint8_t scan);
void kbd_queue_clear();
// DosBeep calls accepted so far, and the last one's values.
struct beep {
    std::uint32_t frequency_hz = 0;
    std::uint32_t duration_ms = 0;
};
unsigned beep_count();
beep last_beep();
// Back to the start: default cursor shape, empty queue, no beeps.
void reset();
}  // namespace testing

}  // namespace console::vio
