/*
 * Keeps the screen's cells in one row-major vector whose size is fixed at construction. Changes to
 * whole screens raise the generation counter once, however many cells they touch, and the text
 * helpers read through at(), so a row outside the grid comes out as blanks.
 */
#include "platform/console/cell_grid.h"

#include <algorithm>
#include <cstdio>

namespace console {

// At least one column and one row, so scroll_up always has a last row to clear. With a single row
// nothing is moved and that row is blanked.
cell_grid::cell_grid(int columns, int rows, std::uint8_t attribute)
    : columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), cell{' ', attribute}) {}

cell cell_grid::at(int column, int row) const {
    if (!contains(column, row)) return cell{};
    return cells_[static_cast<std::size_t>(row) * columns_ + column];
}

void cell_grid::scroll_up(std::uint8_t attribute) {
    std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns_, cells_.end(), cell{' ', attribute});
    ++generation_;
}

void cell_grid::fill(cell value) {
    std::fill(cells_.begin(), cells_.end(), value);
    ++generation_;
}

std::string cell_grid::row_text(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) text += static_cast<char>(at(column, row).character);
    return text;
}

std::string cell_grid::row_attributes(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", at(column, row).attribute);
        text += hex;
    }
    return text;
}

}  // namespace console
