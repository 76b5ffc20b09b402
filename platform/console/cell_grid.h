// The text screen as a grid of cells: a code page 437 character byte and a PC
// attribute byte each, with the cursor. All coordinates here are absolute and
// counted from 0; reads outside the grid give a blank light-grey cell, writes
// outside it are ignored. The conio and Vio stand-ins write here, the terminal
// renderer reads from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace console {

struct cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    friend bool operator==(const cell&, const cell&) = default;
};

class cell_grid {
public:
    cell_grid(int columns, int rows, std::uint8_t attribute = 0x07);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool contains(int column, int row) const {
        return column >= 0 && column < columns_ && row >= 0 && row < rows_;
    }

    cell at(int column, int row) const;
    // Here, so that writing text costs no call a cell.
    void set(int column, int row, cell value) {
        if (!contains(column, row)) return;
        cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)] =
            value;
        ++generation_;
    }
    // Every row moves up one; the last row becomes blanks in `attribute`.
    void scroll_up(std::uint8_t attribute);
    void fill(cell value);

    int cursor_column = 0;
    int cursor_row = 0;
    bool cursor_visible = true;

    // Increases with every change of a cell or of the cursor, so the renderer
    // can skip frames in which nothing changed.
    std::uint64_t generation() const { return generation_; }
    void touch() { ++generation_; }

    // Test helpers: a row's characters as bytes, and its attributes as two
    // hex digits per cell ("0E0E07...").
    std::string row_text(int row) const;
    std::string row_attributes(int row) const;

private:
    int columns_;
    int rows_;
    std::vector<cell> cells_;  // row-major: index row * columns + column
    std::uint64_t generation_ = 0;
};

}  // namespace console
