// The Vio/Kbd stand-in on the cell grid. Divisions: positions and the walk
// over consecutive cells; the video mode and the cursor; cell writes; cell
// reads; the keyboard (test queue, then the platform's keyboard); the beep.
#include "platform/console/vio_kbd.h"

#include <algorithm>
#include <cstddef>
#include <deque>

#include "platform/console/display.h"
#include "platform/console/display_device.h"

namespace console::vio {
namespace {

// ---------------------------------------------------------------------------
// Positions and consecutive cells
// ---------------------------------------------------------------------------

result_code check_position(const cell_grid& grid, std::uint16_t row, std::uint16_t column) {
    // The unsigned 16-bit arguments are widened for the comparison, so 0xFFFF arrives as 65535 and
    // is refused rather than read as -1. The row is tested first: when both are outside, the
    // caller gets error_vio_row.
    if (row >= grid.rows()) return error_vio_row;
    if (column >= grid.columns()) return error_vio_col;
    return no_error;
}

// Calls visit(column, row, i) for up to `count` cells from a checked
// (row, column) in reading order, stopping at the end of the screen.
// Returns the number of cells visited.
template <typename Visit>
std::size_t for_each_cell(const cell_grid& grid, std::uint16_t row, std::uint16_t column, std::size_t count,
                          Visit visit) {
    // Works on a linear cell index, row * columns + column, so that running over the end of a row
    // needs no special case. The position must have passed check_position: with `first` beyond
    // `total` the unsigned subtraction below would wrap to a huge count.
    const auto columns = static_cast<std::size_t>(grid.columns());
    const std::size_t total = columns * static_cast<std::size_t>(grid.rows());
    const std::size_t first = static_cast<std::size_t>(row) * columns + column;
    // On an 80 by 25 grid, row 24 and column 78 give first = 1998 of 2000, so a count of 5 is cut
    // to 2 cells. A count of 0 visits nothing.
    const std::size_t cells = std::min(count, total - first);
    for (std::size_t i = 0; i < cells; ++i) {
        // Index 85 on an 80-column grid becomes column 5 of row 1. `i` keeps counting from the
        // start of the run, so visitors can use it as the offset into the caller's buffer.
        const std::size_t index = first + i;
        visit(static_cast<int>(index % columns), static_cast<int>(index / columns), i);
    }
    return cells;
}

// ---------------------------------------------------------------------------
// Cursor shape
// ---------------------------------------------------------------------------

// The underline of a 16-line character cell, shown.
constexpr cursor_info default_cursor{14, 15, 1, 0};
// Holds the shape as last set. Whether the cursor shows is decided by the grid, so the attribute
// in here can disagree with the screen until VioGetCurType reconciles its copy.
cursor_info stored_cursor = default_cursor;

// ---------------------------------------------------------------------------
// Keyboard state
// ---------------------------------------------------------------------------

struct queued_key {
    std::uint8_t character;
    std::uint8_t scan;
};
// First in, first out: KbdCharIn pops the front, KbdPeek only looks at it.
std::deque<queued_key> key_queue;

unsigned beeps = 0;
testing::beep latest_beep;

}  // namespace

// ---------------------------------------------------------------------------
// Video mode and cursor
// ---------------------------------------------------------------------------

result_code VioGetCurPos(std::uint16_t* row, std::uint16_t* column, std::uint16_t /*handle*/) {
    // Both pointers are checked before either is written, so a refused call leaves no half-filled
    // result.
    if (!row || !column) return error_invalid_parameter;
    const cell_grid& grid = display_grid();
    *row = static_cast<std::uint16_t>(grid.cursor_row);
    *column = static_cast<std::uint16_t>(grid.cursor_column);
    return no_error;
}

result_code VioSetCurPos(std::uint16_t row, std::uint16_t column, std::uint16_t /*handle*/) {
    cell_grid& grid = display_grid();
    // no_error is 0, so the condition holds only for a refusal, and the return comes before the
    // cursor is touched.
    if (const result_code refused = check_position(grid, row, column)) return refused;
    grid.cursor_row = row;
    grid.cursor_column = column;
    // The cursor is plain fields of the grid, so assigning them runs no grid code. touch() follows
    // once both are set, and before display_changed().
    grid.touch();
    display_changed();
    return no_error;
}

result_code VioGetMode(mode_info* mode, std::uint16_t /*handle*/) {
    // The shortest record accepted is 3 bytes: 2 for `length` and 1 for `type`.
    if (!mode || mode->length < offsetof(mode_info, type) + sizeof mode->type) return error_invalid_parameter;
    const cell_grid& grid = display_grid();
    // A caller's length above 34 is cut to the size of the record, and the cut value is what goes
    // back.
    const std::size_t length = std::min<std::size_t>(mode->length, sizeof(mode_info));
    // A field is filled when its last byte lies within the length. `col` occupies bytes 4 and 5
    // and `row` bytes 6 and 7, so a length of 7 fills `col` but leaves `row` as the caller had it.
    const auto fits = [length](std::size_t offset, std::size_t size) { return offset + size <= length; };
    if (fits(offsetof(mode_info, type), sizeof mode->type)) mode->type = 1;
    if (fits(offsetof(mode_info, colours), sizeof mode->colours)) mode->colours = 4;
    if (fits(offsetof(mode_info, col), sizeof mode->col)) mode->col = static_cast<std::uint16_t>(grid.columns());
    if (fits(offsetof(mode_info, row), sizeof mode->row)) mode->row = static_cast<std::uint16_t>(grid.rows());
    mode->length = static_cast<std::uint16_t>(length);
    return no_error;
}

// Only the caller's copy is adjusted, never stored_cursor. If the stored attribute is -1 but the
// grid's cursor is visible, the caller gets 0, since -1 would claim it is hidden.
result_code VioGetCurType(cursor_info* cursor, std::uint16_t /*handle*/) {
    if (!cursor) return error_invalid_parameter;
    *cursor = stored_cursor;
    // The grid's visibility is what the terminal shows; the shape is ours.
    if (!display_grid().cursor_visible)
        cursor->attribute = cursor_hidden;
    else if (cursor->attribute == cursor_hidden)
        cursor->attribute = 0;
    return no_error;
}

result_code VioSetCurType(const cursor_info* cursor, std::uint16_t /*handle*/) {
    if (!cursor) return error_invalid_parameter;
    // The whole record is kept without range checks, so scan lines and width come back from
    // VioGetCurType exactly as they were given.
    stored_cursor = *cursor;
    cell_grid& grid = display_grid();
    grid.cursor_visible = cursor->attribute != cursor_hidden;
    grid.touch();
    display_changed();
    return no_error;
}

// ---------------------------------------------------------------------------
// Writes
// ---------------------------------------------------------------------------

result_code VioWrtCellStr(const std::uint8_t* cells, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                          std::uint16_t /*handle*/) {
    if (!cells) return error_invalid_parameter;
    cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) return refused;
    // Halving drops an odd last byte: a length of 5 writes two cells from bytes 0 to 3 and ignores
    // byte 4.
    for_each_cell(grid, row, column, length / 2u, [&](int x, int y, std::size_t i) {
        grid.set(x, y, cell{cells[2 * i], cells[2 * i + 1]});
    });
    // Called once after the whole run rather than for each cell, and also when the length was too
    // short for a single cell.
    display_changed();
    return no_error;
}

result_code VioWrtCharStr(const char* text, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                          std::uint16_t /*handle*/) {
    if (!text) return error_invalid_parameter;
    cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) return refused;
    for_each_cell(grid, row, column, length, [&](int x, int y, std::size_t i) {
        // The cast keeps bytes above 0x7F intact where char is signed. The attribute is read from
        // the same cell just before it is overwritten.
        grid.set(x, y, cell{static_cast<std::uint8_t>(text[i]), grid.at(x, y).attribute});
    });
    display_changed();
    return no_error;
}

result_code VioWrtCharStrAtt(const char* text, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                             const std::uint8_t* attribute, std::uint16_t /*handle*/) {
    // The attribute is a single byte for the whole run, but it is passed by pointer, so it needs
    // its own null check.
    if (!text || !attribute) return error_invalid_parameter;
    cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) return refused;
    const std::uint8_t colour = *attribute;
    for_each_cell(grid, row, column, length, [&](int x, int y, std::size_t i) {
        grid.set(x, y, cell{static_cast<std::uint8_t>(text[i]), colour});
    });
    display_changed();
    return no_error;
}

result_code VioWrtNAttr(const std::uint8_t* attribute, std::uint16_t count, std::uint16_t row, std::uint16_t column,
                        std::uint16_t /*handle*/) {
    if (!attribute) return error_invalid_parameter;
    cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) return refused;
    const std::uint8_t colour = *attribute;
    for_each_cell(grid, row, column, count, [&](int x, int y, std::size_t) {
        grid.set(x, y, cell{grid.at(x, y).character, colour});
    });
    display_changed();
    return no_error;
}

result_code VioWrtNCell(const std::uint8_t* cell_bytes, std::uint16_t count, std::uint16_t row, std::uint16_t column,
                        std::uint16_t /*handle*/) {
    if (!cell_bytes) return error_invalid_parameter;
    cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) return refused;
    // Both bytes are read before the walk, so the pointer must cover two bytes even when `count`
    // is 0.
    const cell value{cell_bytes[0], cell_bytes[1]};
    for_each_cell(grid, row, column, count, [&](int x, int y, std::size_t) { grid.set(x, y, value); });
    display_changed();
    return no_error;
}

result_code VioWrtNChar(const char* character, std::uint16_t count, std::uint16_t row, std::uint16_t column,
                        std::uint16_t /*handle*/) {
    if (!character) return error_invalid_parameter;
    cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) return refused;
    const auto byte = static_cast<std::uint8_t>(*character);
    for_each_cell(grid, row, column, count, [&](int x, int y, std::size_t) {
        grid.set(x, y, cell{byte, grid.at(x, y).attribute});
    });
    display_changed();
    return no_error;
}

// ---------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------

result_code VioReadCellStr(std::uint8_t* cells, std::uint16_t* length, std::uint16_t row, std::uint16_t column,
                           std::uint16_t /*handle*/) {
    if (!cells || !length) return error_invalid_parameter;
    const cell_grid& grid = display_grid();
    // A refused position reports a length of 0, so the caller does not take old buffer contents
    // for cells. A null pointer returns earlier, with nothing written.
    if (const result_code refused = check_position(grid, row, column)) {
        *length = 0;
        return refused;
    }
    // From the last cell of the screen, a length of 10 asks for 5 cells, visits 1 and returns 2.
    // The result never exceeds the length passed in, so it fits 16 bits again.
    const std::size_t read = for_each_cell(grid, row, column, *length / 2u, [&](int x, int y, std::size_t i) {
        const cell value = grid.at(x, y);
        cells[2 * i] = value.character;
        cells[2 * i + 1] = value.attribute;
    });
    *length = static_cast<std::uint16_t>(2 * read);
    return no_error;
}

result_code VioReadCharStr(char* text, std::uint16_t* length, std::uint16_t row, std::uint16_t column,
                           std::uint16_t /*handle*/) {
    if (!text || !length) return error_invalid_parameter;
    const cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) {
        *length = 0;
        return refused;
    }
    // One byte a cell here, so the length is the cell count itself. No terminating zero is added;
    // the caller has to go by the returned length.
    const std::size_t read = for_each_cell(grid, row, column, *length, [&](int x, int y, std::size_t i) {
        text[i] = static_cast<char>(grid.at(x, y).character);
    });
    *length = static_cast<std::uint16_t>(read);
    return no_error;
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

result_code KbdCharIn(key_info* key, std::uint16_t wait, std::uint16_t /*handle*/) {
    if (!key) return error_invalid_parameter;
    *key = key_info{};
    if (!key_queue.empty()) {
        // Copied before the pop, because a reference to the front element would dangle afterwards.
        const queued_key next = key_queue.front();
        key_queue.pop_front();
        *key = key_info{next.character, next.scan, key_complete, 0};
        return no_error;
    }
    // Any `wait` value other than key_wait (0) counts as no waiting, not just key_no_wait. The
    // second argument is true here and false in KbdPeek, which must leave the keystroke in place.
    const display_device::key_outcome outcome = display_device::next_key(wait == key_wait, true, key);
    if (outcome == display_device::key_outcome::got) return no_error;
    *key = key_info{};
    // The record has been cleared again, so status is 0 whatever the device call left in it. A
    // failed device is an error only to a caller that wanted to wait; a polling caller sees it as
    // no key.
    return outcome == display_device::key_outcome::failed && wait == key_wait ? error_no_keyboard : no_error;
}

result_code KbdPeek(key_info* key, std::uint16_t /*handle*/) {
    if (!key) return error_invalid_parameter;
    *key = key_info{};
    // The front element stays queued, so repeated peeks give the same keystroke until KbdCharIn
    // takes it.
    if (!key_queue.empty()) {
        *key = key_info{key_queue.front().character, key_queue.front().scan, key_complete, 0};
        return no_error;
    }
    // A failed device and an idle keyboard look the same here: a cleared record and no_error.
    if (display_device::next_key(false, false, key) != display_device::key_outcome::got) *key = key_info{};
    return no_error;
}

// ---------------------------------------------------------------------------
// Beep
// ---------------------------------------------------------------------------

result_code DosBeep(std::uint32_t frequency_hz, std::uint32_t duration_ms) {
    // Both limits are accepted values. A refused frequency returns before the counter and the
    // latest beep change.
    if (frequency_hz < 37 || frequency_hz > 32767) return error_invalid_frequency;
    ++beeps;
    latest_beep = testing::beep{frequency_hz, duration_ms};
    // The beep is already recorded by now, so the count rises even when there is no screen to ring
    // on.
    if (display_has_screen()) display_device::ring_bell();
    return no_error;
}

// ---------------------------------------------------------------------------
// Test hooks
// ---------------------------------------------------------------------------

namespace testing {

// Both bytes are handed out as pushed: no scan code is derived from the character, so the pusher
// must supply a matching pair.
void kbd_queue_push(std::uint8_t character, std::uint8_t scan) { key_queue.push_back(queued_key{character, scan}); }
void kbd_queue_clear() { key_queue.clear(); }
unsigned beep_count() { return beeps; }
beep last_beep() { return latest_beep; }

// Resets only the state kept in these variables. The grid is not touched, so a cursor hidden there
// stays hidden and VioGetCurType goes on reporting it so.
void reset() {
    stored_cursor = default_cursor;
    key_queue.clear();
    beeps = 0;
    latest_beep = beep{};
}

}  // namespace testing

}  // namespace console::vio
