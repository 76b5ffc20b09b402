#include "platform/console/conio.h"

#include <algorithm>

#include "platform/console/display.h"

namespace console {
namespace {

struct conio_state {
    bool started = false;
    std::uint8_t attribute = 0x07;
    int column = 0;  // the text position, from 0 inside the window (the whole screen)
    int row = 0;
};

conio_state state;

cell_grid& started_grid() {
    if (!state.started) {
        display_open();
        state = conio_state{};
        state.started = true;
    }
    return display_grid();
}

// The cursor follows the text position after every operation.
void show_cursor_at_text_position(cell_grid& grid) {
    grid.cursor_column = state.column;
    grid.cursor_row = state.row;
    grid.cursor_visible = true;
    grid.touch();
    display_changed();
}

void advance_row(cell_grid& grid) {
    if (state.row + 1 < grid.rows())
        ++state.row;
    else
        grid.scroll_up(state.attribute);
}

}  // namespace

void conio_clear_screen() {
    cell_grid& grid = started_grid();
    grid.fill(cell{' ', state.attribute});
    state.column = 0;
    state.row = 0;
    show_cursor_at_text_position(grid);
}

void conio_gotoxy(int column, int row) {
    cell_grid& grid = started_grid();
    state.column = std::clamp(column, 1, grid.columns()) - 1;
    state.row = std::clamp(row, 1, grid.rows()) - 1;
    show_cursor_at_text_position(grid);
}

void conio_textcolor(int colour) {
    started_grid();
    const int blink = (colour & 0x10) ? 0x80 : 0x00;
    // Only text written from now on shows it: nothing on the screen changes.
    state.attribute = static_cast<std::uint8_t>((state.attribute & 0x70) | (colour & 0x0F) | blink);
}

namespace {

// conio_cputs, with CR and LF either interpreted or stored as characters.
void write_text(std::string_view text, bool line_controls) {
    cell_grid& grid = started_grid();
    // The position may lie outside a grid that shrank since it was set.
    state.column = std::clamp(state.column, 0, grid.columns() - 1);
    state.row = std::clamp(state.row, 0, grid.rows() - 1);
    grid.cursor_visible = false;
    for (const char byte : text) {
        if (line_controls && byte == '\r') {
            state.column = 0;
        } else if (line_controls && byte == '\n') {
            state.column = 0;
            advance_row(grid);
        } else {
            grid.set(state.column, state.row, cell{static_cast<std::uint8_t>(byte), state.attribute});
            if (++state.column == grid.columns()) {
                state.column = 0;
                advance_row(grid);
            }
        }
    }
    show_cursor_at_text_position(grid);
}

}  // namespace

void conio_cputs(std::string_view text) { write_text(text, true); }

void conio_put_characters(std::string_view text) { write_text(text, false); }

int conio_wherex() {
    started_grid();
    return state.column + 1;
}

int conio_wherey() {
    started_grid();
    return state.row + 1;
}

std::uint8_t conio_attribute() {
    started_grid();
    return state.attribute;
}

void conio_reset() { state = conio_state{}; }

}  // namespace console
