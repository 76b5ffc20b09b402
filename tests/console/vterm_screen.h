// A terminal emulator (libvterm) for tests: feed it what a program sent to
// its terminal and read the screen back as code page 437 bytes and PC
// attributes, in the same form as cell_grid's row_text and row_attributes, so
// that tests compare a terminal's screen with expected rows directly.
//
// Rows, columns and the cursor are counted from 0. Characters map back
// through the renderer's code page 437 table (an empty cell is a blank, a
// character outside the table '?'). Colours: libvterm's indexed colours 0-15
// are in ANSI order and map back to the CGA order of PC attributes; the
// terminal's default foreground reads as light grey, its default background
// as black; blink is bit 7. Bold is not used by the renderer and is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

class vterm_screen {
public:
    vterm_screen(int columns, int rows);
    ~vterm_screen();
    vterm_screen(const vterm_screen&) = delete;
    vterm_screen& operator=(const vterm_screen&) = delete;

    // UTF-8 bytes as a terminal receives them, in any pieces.
    void feed(std::string_view bytes);

    int columns() const { return columns_; }
    int rows() const { return rows_; }

    std::uint8_t character_at(int column, int row) const;
    std::uint8_t attribute_at(int column, int row) const;
    // The row's characters as bytes, and its attributes as two hex digits a cell.
    std::string row_text(int row) const;
    std::string row_attributes(int row) const;

    int cursor_row() const;
    int cursor_column() const;
    bool cursor_visible() const { return cursor_visible_; }
    // Rows that went off the top of the screen (the terminal scrolled).
    int scrolled_rows() const { return scrolled_rows_; }

private:
    friend struct vterm_screen_callbacks;

    VTerm* vterm_;
    VTermScreen* screen_;
    int columns_;
    int rows_;
    bool cursor_visible_ = true;
    int scrolled_rows_ = 0;
};

}  // namespace testing_support
