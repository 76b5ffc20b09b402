/*
 * Shows a cell grid in a Win32 console by comparing it with front_, a copy of what was last sent,
 * and writing only the difference. render finds the rectangle around the changed cells,
 * write_rectangle converts it, sends it and updates front_, and the cursor follows. finish renders
 * once more and then brings the cursor back.
 */
#include "platform/console/win32_console_renderer.h"

#include <algorithm>

#include "platform/console/cp437_text.h"

namespace console {

CHAR_INFO console_cell_of(cell value, int plain_attribute) {
    CHAR_INFO shown{};
    shown.Char.UnicodeChar = static_cast<WCHAR>(cp437_code_point(value.character));
    shown.Attributes = plain_attribute >= 0 && plain_attribute <= 0xFFFF ? static_cast<WORD>(plain_attribute)
                                                                         : value.attribute;
    return shown;
}

win32_console_renderer::win32_console_renderer(HANDLE output, COORD origin, int plain_attribute)
    : output_(output), origin_(origin), plain_attribute_(plain_attribute) {
    CONSOLE_CURSOR_INFO cursor{};
    // A console cursor size is a percentage from 1 to 100; for any other answer, or none, the
    // default of 25 stays. Visibility is not copied, so restore_cursor shows the cursor even if it
    // was hidden at the start.
    if (GetConsoleCursorInfo(output_, &cursor) && cursor.dwSize >= 1 && cursor.dwSize <= 100) {
        first_cursor_.dwSize = cursor.dwSize;
    }
}

bool win32_console_renderer::render(const cell_grid& grid) {
    const frame_changes changes = compare_frame(front_, grid);
    if (!changes.any()) return false;
    begin_frame(front_, grid, changes);

    // One write a frame: the rectangle around every cell that changed.
    int top = grid.rows(), bottom = -1, left = grid.columns(), right = -1;
    if (changes.cells_may_differ) {
        for (int row = 0; row < grid.rows(); ++row) {
            // A full frame stops both scans at once, so the whole row counts as changed. Otherwise
            // changes at columns 5 and 9 of row 2 and column 3 of row 4 give columns 3 to 9, rows
            // 2 to 4: 21 cells in one write.
            int first = 0;
            while (first < grid.columns() && !changes.full && grid.at(first, row) == front_.at(first, row)) ++first;
            if (first == grid.columns()) continue;
            int last = grid.columns() - 1;
            while (last > first && !changes.full && grid.at(last, row) == front_.at(last, row)) --last;
            top = std::min(top, row);
            bottom = row;
            left = std::min(left, first);
            right = std::max(right, last);
        }
    }
    const bool any_cell = bottom >= 0;
    if (!any_cell && !changes.cursor_moved && !changes.cursor_shown_differs) {
        front_.generation = grid.generation();
        return false;
    }
    const bool written = !any_cell || write_rectangle(grid, left, top, right, bottom);

    if (changes.cursor_moved)
        SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_.X + changes.cursor_column),
                                                static_cast<SHORT>(origin_.Y + changes.cursor_row)});
    if (changes.cursor_shown_differs) {
        CONSOLE_CURSOR_INFO cursor = first_cursor_;
        cursor.bVisible = grid.cursor_visible ? TRUE : FALSE;
        SetConsoleCursorInfo(output_, &cursor);
    }

    // write_rectangle has already copied the cells into front_, so after a failed write a
    // comparison alone would not find them again; drawn records the failure. A frame that moves
    // only the cursor counts as written.
    front_.drawn = written;
    end_frame(front_, grid, changes);
    return true;
}

void win32_console_renderer::finish(const cell_grid& grid) {
    // The order matters: render may hide the cursor as the grid asks, and restore_cursor then
    // overrides that.
    render(grid);
    restore_cursor();
    // The cursor is shown again: a later frame starts afresh with every cell.
    front_.drawn = false;
}

void win32_console_renderer::restore_cursor() const { SetConsoleCursorInfo(output_, &first_cursor_); }

// Writes the cells from (left, top) to (right, bottom) and takes them as shown.
bool win32_console_renderer::write_rectangle(const cell_grid& grid, int left, int top, int right, int bottom) {
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    cells_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const cell value = grid.at(column, row);
            // Rows are packed without gaps: with left 3, top 2 and width 7, cell (5, 4) goes to
            // index 2 * 7 + 2 = 16.
            cells_[static_cast<std::size_t>(row - top) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(column - left)] = console_cell_of(value, plain_attribute_);
            front_.at(column, row) = value;
        }
    }
    SMALL_RECT region{static_cast<SHORT>(origin_.X + left), static_cast<SHORT>(origin_.Y + top),
                      static_cast<SHORT>(origin_.X + right), static_cast<SHORT>(origin_.Y + bottom)};
    const COORD size{static_cast<SHORT>(width), static_cast<SHORT>(height)};
    return WriteConsoleOutputW(output_, cells_.data(), size, COORD{0, 0}, &region) != 0;
}

}  // namespace console
