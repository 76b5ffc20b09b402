// What a screen shows of the grid, as its renderer last drew it (a front
// buffer): its cells, its cursor and the grid generation they came from.
// The terminal renderer and the Win32 console renderer compare the grid
// with it, so that each frame draws only what changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/console/cell_grid.h"

namespace console {

struct front_buffer {
    bool drawn = false;  // the screen shows `cells` (a first frame was drawn)
    int columns = 0;
    int rows = 0;
    std::vector<cell> cells;  // row-major, as the grid's
    std::uint64_t generation = 0;
    int cursor_column = -1;
    int cursor_row = -1;
    bool cursor_visible = true;

    cell& at(int column, int row) {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                     static_cast<std::size_t>(column)];
    }
};

// How the grid differs from what the screen shows.
struct frame_changes {
    bool full = true;              // nothing drawn yet, or another size: every cell is drawn
    bool cells_may_differ = true;  // full, or a cell of the grid changed since the last frame
    int cursor_column = 0;         // the grid's cursor as a screen can show it: inside the grid
    int cursor_row = 0;
    bool cursor_moved = true;
    bool cursor_shown_differs = true;  // its visibility
    bool any() const { return cells_may_differ || cursor_moved || cursor_shown_differs; }
};

inline frame_changes compare_frame(const front_buffer& front, const cell_grid& grid) {
    frame_changes changes;
    changes.full = !front.drawn || grid.columns() != front.columns || grid.rows() != front.rows;
    changes.cells_may_differ = changes.full || grid.generation() != front.generation;
    changes.cursor_column = std::clamp(grid.cursor_column, 0, grid.columns() - 1);
    changes.cursor_row = std::clamp(grid.cursor_row, 0, grid.rows() - 1);
    changes.cursor_moved =
        changes.full || changes.cursor_column != front.cursor_column || changes.cursor_row != front.cursor_row;
    changes.cursor_shown_differs = changes.full || grid.cursor_visible != front.cursor_visible;
    return changes;
}

// A full frame starts from a blank buffer of the grid's size.
inline void begin_frame(front_buffer& front, const cell_grid& grid, const frame_changes& changes) {
    if (!changes.full) return;
    front.columns = grid.columns();
    front.rows = grid.rows();
    front.cells.assign(static_cast<std::size_t>(front.columns) * static_cast<std::size_t>(front.rows), cell{});
}

// After a frame the buffer stands for the grid's generation and cursor.
inline void end_frame(front_buffer& front, const cell_grid& grid, const frame_changes& changes) {
    front.generation = grid.generation();
    front.cursor_column = changes.cursor_column;
    front.cursor_row = changes.cursor_row;
    front.cursor_visible = grid.cursor_visible;
}

}  // namespace console
