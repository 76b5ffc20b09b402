// The only code that produces terminal bytes: it shows a cell grid on a
// terminal reached through any file descriptor, with plain ECMA-48 / xterm
// sequences (CUP, ED, SGR, DECAWM, DECTCEM) and no terminfo.
//
// The first frame turns autowrap off, clears the terminal and draws every
// cell; later frames send only the cells that differ from what the terminal
// already shows (a front buffer of the last frame). Autowrap stays off while
// the program draws, so writing the last cell never scrolls the terminal: all
// wrapping and scrolling is the grid's. Each frame ends with the cursor at the
// grid's cursor and in the grid's visibility. The final frame also restores
// autowrap, the default colours and a visible cursor, and leaves the cursor
// where the grid has it, for whatever runs next. Nothing here uses the
// alternate screen.
//
// Characters are code page 437 bytes. They are sent as UTF-8 when the
// terminal's locale is UTF-8, as raw bytes otherwise. Control bytes
// (0x00-0x1F, 0x7F) are never sent as controls: as UTF-8 they are their
// code page 437 glyphs, as raw bytes they become '?' (0x00 a blank).
//
// Without colours (NO_COLOR) every cell is drawn in the terminal's default
// colours; only blink is kept, which is no colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/cell_grid.h"
#include "platform/console/cp437_text.h"
#include "platform/console/front_buffer.h"

namespace console {

// True when LC_CTYPE taken from the environment names UTF-8. The process's
// own locale is left as it was.
bool locale_is_utf8();

// Writes all of `bytes`, again after EINTR and after partial writes. False
// when the descriptor fails.
bool write_all(int fd, std::string_view bytes);

class terminal_renderer {
public:
    terminal_renderer(int fd, bool utf8, bool colours = true);

    // The bytes of the next frame, and from then on the terminal is taken to
    // show the grid. Empty when neither a cell nor the cursor changed since
    // the last frame.
    std::string frame_bytes(const cell_grid& grid);

    // The next frame (possibly empty of cells) followed by the restore
    // sequence "ESC[?7h ESC[0m ESC[?25h". Later frames start afresh with a
    // full draw.
    std::string final_bytes(const cell_grid& grid);

    // frame_bytes / final_bytes written to the descriptor. render is true
    // when there was a frame to send. A failed write makes the next frame a
    // full draw.
    bool render(const cell_grid& grid);
    void finish(const cell_grid& grid);

    // True once a frame has been composed since the last final one: the
    // terminal then shows the program's screen and needs a final frame.
    bool drawn() const { return front_.drawn; }

    // The restore sequence of the final frame, also what a signal handler
    // writes on its own.
    static constexpr std::string_view restore_sequence = "\x1b[?7h\x1b[0m\x1b[?25h";

private:
    void compose_cells(std::string& out, const cell_grid& grid, bool full);
    void move_to(std::string& out, int column, int row);
    void select_attribute(std::string& out, std::uint8_t attribute);

    int fd_;
    bool utf8_;
    bool colours_;
    front_buffer front_;  // what the terminal shows

    // What the terminal holds while a frame is composed; -1 for unknown.
    int terminal_column_ = -1;
    int terminal_row_ = -1;
    int terminal_attribute_ = -1;
};

}  // namespace console
