// A stand-in for the DOS toolchain's conio-style PC text-mode screen library,
// on the display's cell grid. It keeps the text position, the current
// attribute and the text window (always the whole screen), writes characters
// straight into the cells and keeps the visible cursor at the text position.
//
// The first call of any operation starts the library: it opens the display,
// makes the window the whole screen, the attribute 0x07 and the text position
// (1, 1). Positions are counted from 1 at the top-left corner. Every
// operation ends by handing the grid to the display (display_changed).
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// Every cell a blank (0x20) in the current attribute; the text position and
// the visible cursor at (1, 1).
void conio_clear_screen();

// The text position and the cursor to (column, row). A value below 1 becomes
// 1; one beyond the last column or row becomes the last column or row.
void conio_gotoxy(int column, int row);

// The colour number's bits 0-3 become the foreground, its bit 4 the blink
// bit (7); the background bits (4-6) stay as they are, bits 5-7 of the
// value are ignored.
void conio_textcolor(int colour);

// Writes the bytes at the text position, one by one: CR goes to column 1,
// LF to column 1 of the next row, any other byte is stored in the current
// attribute and the column advances. A byte written into the last column
// moves the position to column 1 of the next row at once. Advancing from the
// last row scrolls the screen up one row (the new last row blank in the
// current attribute) and the position stays on the last row. Afterwards the
// visible cursor stands at the text position.
void conio_cputs(std::string_view text);

// As conio_cputs, but every byte, CR and LF too, is stored as a character
// (shown as its code page 437 glyph), as the BIOS's write-character service
// stores any byte: text taken from a file then never moves the position by
// itself. Wrapping at the last column and scrolling stay as in conio_cputs.
void conio_put_characters(std::string_view text);

// The text position (from 1) and the current attribute.
int conio_wherex();
int conio_wherey();
std::uint8_t conio_attribute();

// Tests: forgets the library's state, so the next call starts it afresh on
// whatever grid the display then has.
void conio_reset();

}  // namespace console
