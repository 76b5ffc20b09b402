// The only code that writes cells to a Win32 console: it shows a cell grid
// on a console screen buffer through the console API, the way the terminal
// renderer does on a terminal.
//
// The grid lies in the buffer from `origin` (the top-left cell of the
// console's window) on. The first frame writes every cell; later frames
// write only the cells that differ from the last frame: one write a frame
// (WriteConsoleOutputW) of the rectangle around them. Each frame ends with the console's cursor
// at the grid's cursor and in the grid's visibility. The final frame shows
// the cursor again in the size it had when the renderer began, and leaves it
// where the grid has it, for whatever runs next.
//
// A cell's character is its code page 437 glyph as a Unicode character
// (cp437_text.h). Its attribute is the console attribute as it stands: a PC
// attribute and a console attribute have the same bits (foreground blue,
// green, red, intensity in bits 0-3, in that order, the background in bits
// 4-6), and bit 7, blink on a PC in text mode, is the console's bright
// background, as on a PC with blink turned off.
//
// Without colours (NO_COLOR) every cell is written in one attribute: the
// console's own, as it was when the renderer began.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/console/cell_grid.h"
#include "platform/console/front_buffer.h"

namespace console {

// The console cell that shows a grid cell; in `plain_attribute` instead of
// the cell's own when that is given (0 to 0xFFFF).
CHAR_INFO console_cell_of(cell value, int plain_attribute = -1);

class win32_console_renderer {
public:
    // `plain_attribute` as for console_cell_of: -1 draws in colour.
    win32_console_renderer(HANDLE output, COORD origin, int plain_attribute = -1);

    // Writes the next frame: the cells that changed and the cursor. True when
    // there was anything to write. A failed write makes the next frame
    // write every cell again.
    bool render(const cell_grid& grid);

    // The last frame, then the cursor shown in its first size.
    void finish(const cell_grid& grid);

    // True once a frame has been written since the last final one.
    bool drawn() const { return front_.drawn; }

    // Shows the cursor in its first size; for an interrupted program, from
    // any thread.
    void restore_cursor() const;

private:
    bool write_rectangle(const cell_grid& grid, int left, int top, int right, int bottom);

    HANDLE output_;
    COORD origin_;
    int plain_attribute_;
    CONSOLE_CURSOR_INFO first_cursor_{25, TRUE};
    front_buffer front_;  // what the console shows
    std::vector<CHAR_INFO> cells_;  // the cells of one write
};

}  // namespace console
