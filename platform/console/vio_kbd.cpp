// The Vio/Kbd stand-in on the cell grid. Divisions: positions and the walk
// over consecutive cells; the video mode and the cursor; cell writes; cell
// reads; the keyboard (test queue, then the platform's keyboard, and how a
// terminal's escape sequences become keys); the beep.
#include "platform/console/vio_kbd.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string_view>

#include "platform/console/display.h"
#include "platform/console/display_device.h"

namespace console::vio {
namespace {

// ---------------------------------------------------------------------------
// Positions and consecutive cells
// ---------------------------------------------------------------------------

result_code check_position(const cell_grid& grid, std::uint16_t row, std::uint16_t column) {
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
    const auto columns = static_cast<std::size_t>(grid.columns());
    const std::size_t total = columns * static_cast<std::size_t>(grid.rows());
    const std::size_t first = static_cast<std::size_t>(row) * columns + column;
    const std::size_t cells = std::min(count, total - first);
    for (std::size_t i = 0; i < cells; ++i) {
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
cursor_info stored_cursor = default_cursor;

// ---------------------------------------------------------------------------
// Keyboard state
// ---------------------------------------------------------------------------

struct queued_key {
    std::uint8_t character;
    std::uint8_t scan;
};
std::deque<queued_key> key_queue;

unsigned beeps = 0;
testing::beep latest_beep;

}  // namespace

// ---------------------------------------------------------------------------
// Video mode and cursor
// ---------------------------------------------------------------------------

result_code VioGetCurPos(std::uint16_t* row, std::uint16_t* column, std::uint16_t /*handle*/) {
    if (!row || !column) return error_invalid_parameter;
    const cell_grid& grid = display_grid();
    *row = static_cast<std::uint16_t>(grid.cursor_row);
    *column = static_cast<std::uint16_t>(grid.cursor_column);
    return no_error;
}

result_code VioSetCurPos(std::uint16_t row, std::uint16_t column, std::uint16_t /*handle*/) {
    cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) return refused;
    grid.cursor_row = row;
    grid.cursor_column = column;
    grid.touch();
    display_changed();
    return no_error;
}

result_code VioGetMode(mode_info* mode, std::uint16_t /*handle*/) {
    if (!mode || mode->length < offsetof(mode_info, type) + sizeof mode->type) return error_invalid_parameter;
    const cell_grid& grid = display_grid();
    const std::size_t length = std::min<std::size_t>(mode->length, sizeof(mode_info));
    const auto fits = [length](std::size_t offset, std::size_t size) { return offset + size <= length; };
    if (fits(offsetof(mode_info, type), sizeof mode->type)) mode->type = 1;
    if (fits(offsetof(mode_info, colours), sizeof mode->colours)) mode->colours = 4;
    if (fits(offsetof(mode_info, col), sizeof mode->col)) mode->col = static_cast<std::uint16_t>(grid.columns());
    if (fits(offsetof(mode_info, row), sizeof mode->row)) mode->row = static_cast<std::uint16_t>(grid.rows());
    mode->length = static_cast<std::uint16_t>(length);
    return no_error;
}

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
    for_each_cell(grid, row, column, length / 2u, [&](int x, int y, std::size_t i) {
        grid.set(x, y, cell{cells[2 * i], cells[2 * i + 1]});
    });
    display_changed();
    return no_error;
}

result_code VioWrtCharStr(const char* text, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                          std::uint16_t /*handle*/) {
    if (!text) return error_invalid_parameter;
    cell_grid& grid = display_grid();
    if (const result_code refused = check_position(grid, row, column)) return refused;
    for_each_cell(grid, row, column, length, [&](int x, int y, std::size_t i) {
        grid.set(x, y, cell{static_cast<std::uint8_t>(text[i]), grid.at(x, y).attribute});
    });
    display_changed();
    return no_error;
}

result_code VioWrtCharStrAtt(const char* text, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                             const std::uint8_t* attribute, std::uint16_t /*handle*/) {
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
    if (const result_code refused = check_position(grid, row, column)) {
        *length = 0;
        return refused;
    }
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
    const std::size_t read = for_each_cell(grid, row, column, *length, [&](int x, int y, std::size_t i) {
        text[i] = static_cast<char>(grid.at(x, y).character);
    });
    *length = static_cast<std::uint16_t>(read);
    return no_error;
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t grey_key = 0xE0;  // character of the cursor-block keys
constexpr std::uint8_t function_key = 0;

struct terminal_sequence {
    std::string_view bytes;
    std::uint8_t character;
    std::uint8_t scan;
};

// What xterm, the VT220 family and the Linux console send for the keys that
// have no character.
constexpr terminal_sequence terminal_sequences[] = {
    {"\x1b[A", grey_key, 0x48},     {"\x1bOA", grey_key, 0x48},     // Up
    {"\x1b[B", grey_key, 0x50},     {"\x1bOB", grey_key, 0x50},     // Down
    {"\x1b[C", grey_key, 0x4D},     {"\x1bOC", grey_key, 0x4D},     // Right
    {"\x1b[D", grey_key, 0x4B},     {"\x1bOD", grey_key, 0x4B},     // Left
    {"\x1b[H", grey_key, 0x47},     {"\x1bOH", grey_key, 0x47},     // Home
    {"\x1b[1~", grey_key, 0x47},    {"\x1b[7~", grey_key, 0x47},    //
    {"\x1b[F", grey_key, 0x4F},     {"\x1bOF", grey_key, 0x4F},     // End
    {"\x1b[4~", grey_key, 0x4F},    {"\x1b[8~", grey_key, 0x4F},    //
    {"\x1b[2~", grey_key, 0x52},    {"\x1b[3~", grey_key, 0x53},    // Ins, Del
    {"\x1b[5~", grey_key, 0x49},    {"\x1b[6~", grey_key, 0x51},    // PgUp, PgDn
    {"\x1bOP", function_key, 0x3B}, {"\x1b[11~", function_key, 0x3B}, {"\x1b[[A", function_key, 0x3B},  // F1
    {"\x1bOQ", function_key, 0x3C}, {"\x1b[12~", function_key, 0x3C}, {"\x1b[[B", function_key, 0x3C},  // F2
    {"\x1bOR", function_key, 0x3D}, {"\x1b[13~", function_key, 0x3D}, {"\x1b[[C", function_key, 0x3D},  // F3
    {"\x1bOS", function_key, 0x3E}, {"\x1b[14~", function_key, 0x3E}, {"\x1b[[D", function_key, 0x3E},  // F4
    {"\x1b[15~", function_key, 0x3F}, {"\x1b[[E", function_key, 0x3F},                                  // F5
    {"\x1b[17~", function_key, 0x40}, {"\x1b[18~", function_key, 0x41},                                 // F6, F7
    {"\x1b[19~", function_key, 0x42}, {"\x1b[20~", function_key, 0x43},                                 // F8, F9
    {"\x1b[21~", function_key, 0x44},                                                                   // F10
};

// Scan codes of a US keyboard, by the characters of each key row (unshifted
// and shifted), starting with the row's first scan code.
struct key_row {
    std::string_view plain;
    std::string_view shifted;
    std::uint8_t first_scan;
};
constexpr key_row key_rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

std::uint8_t scan_code_of(std::uint8_t character) {
    switch (character) {
        case 8: return 0x0E;   // Backspace
        case 9: return 0x0F;   // Tab
        case 13: return 0x1C;  // Enter
        case 27: return 0x01;  // Esc
        case ' ': return 0x39;
        default: break;
    }
    // Ctrl with a letter: the letter's key.
    if (character >= 1 && character <= 26) character = static_cast<std::uint8_t>('a' + character - 1);
    for (const key_row& row : key_rows) {
        for (const std::string_view keys : {row.plain, row.shifted}) {
            const std::size_t at = keys.find(static_cast<char>(character));
            if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan + at);
        }
    }
    return 0;
}

key_info ordinary_key(std::uint8_t character) {
    if (character == 0x7F) character = 8;  // terminals send DEL for Backspace
    return key_info{character, scan_code_of(character), key_complete, 0};
}

}  // namespace

std::size_t decode_terminal_key(const std::uint8_t* bytes, std::size_t length, bool more_may_follow, key_info* key) {
    if (!bytes || !key || length == 0) return 0;
    if (bytes[0] != escape) {
        *key = ordinary_key(bytes[0]);
        return 1;
    }
    const std::string_view have(reinterpret_cast<const char*>(bytes), length);
    bool may_grow = false;
    for (const terminal_sequence& sequence : terminal_sequences) {
        if (have.starts_with(sequence.bytes)) {
            *key = key_info{sequence.character, sequence.scan, key_complete, 0};
            return sequence.bytes.size();
        }
        if (sequence.bytes.starts_with(have)) may_grow = true;
    }
    if (may_grow && more_may_follow) return 0;
    *key = ordinary_key(escape);
    return 1;
}

result_code KbdCharIn(key_info* key, std::uint16_t wait, std::uint16_t /*handle*/) {
    if (!key) return error_invalid_parameter;
    *key = key_info{};
    if (!key_queue.empty()) {
        const queued_key next = key_queue.front();
        key_queue.pop_front();
        *key = key_info{next.character, next.scan, key_complete, 0};
        return no_error;
    }
    const display_device::key_outcome outcome = display_device::next_key(wait == key_wait, true, key);
    if (outcome == display_device::key_outcome::got) return no_error;
    *key = key_info{};
    return outcome == display_device::key_outcome::failed && wait == key_wait ? error_no_keyboard : no_error;
}

result_code KbdPeek(key_info* key, std::uint16_t /*handle*/) {
    if (!key) return error_invalid_parameter;
    *key = key_info{};
    if (!key_queue.empty()) {
        *key = key_info{key_queue.front().character, key_queue.front().scan, key_complete, 0};
        return no_error;
    }
    if (display_device::next_key(false, false, key) != display_device::key_outcome::got) *key = key_info{};
    return no_error;
}

// ---------------------------------------------------------------------------
// Beep
// ---------------------------------------------------------------------------

result_code DosBeep(std::uint32_t frequency_hz, std::uint32_t duration_ms) {
    if (frequency_hz < 37 || frequency_hz > 32767) return error_invalid_frequency;
    ++beeps;
    latest_beep = testing::beep{frequency_hz, duration_ms};
    if (display_has_screen()) display_device::ring_bell();
    return no_error;
}

// ---------------------------------------------------------------------------
// Test hooks
// ---------------------------------------------------------------------------

namespace testing {

void kbd_queue_push(std::uint8_t character, std::uint8_t scan) { key_queue.push_back(queued_key{character, scan}); }
void kbd_queue_clear() { key_queue.clear(); }
unsigned beep_count() { return beeps; }
beep last_beep() { return latest_beep; }

void reset() {
    stored_cursor = default_cursor;
    key_queue.clear();
    beeps = 0;
    latest_beep = beep{};
}

}  // namespace testing

}  // namespace console::vio
