// The OS/2 screen module. Divisions: the module's state and the position
// conversion; the operations the program's run goes through; formatted and
// centred printing; fills over screens, rows and rectangles; single cells,
// lines and frames; reads, regions and the screen state; cursor shapes; keys.
#include "screen/os2/os2_screen.h"
#include "screen/text_format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console/vio_kbd.h"
#include "screen/screen.h"

namespace screen::os2 {
namespace {

namespace vio = console::vio;

constexpr std::uint16_t video_handle = 0;
constexpr std::uint16_t keyboard_handle = 0;
// Goes into the length field before the mode query, because VioGetMode reads from that field how
// much of the record it may fill.
constexpr std::uint16_t mode_info_length = 34;
constexpr std::uint8_t blank = ' ';
// put_char sounds this character instead of writing it; the other writing functions pass it to the
// services like any other.
constexpr char bell = 7;
constexpr std::uint32_t beep_frequency_hz = 1380;
constexpr std::uint32_t beep_duration_ms = 1000;

// The colour for clear_screen and clear_to_line_end, which take no attribute of their own. It
// stays 7 until save_screen_state or set_text_colour changes it.
std::uint8_t the_current_attribute = 7;
// Filled by save_screen_state and read back by restore_cursor_shape, so the save has to come first
// for the restore to mean anything.
screen_state the_screen_state;

// A position of the module (from 1) as the services count it (from 0). A 0
// becomes 0xFFFF, which every service refuses as off the screen.
std::uint16_t service_position(std::uint8_t position) { return static_cast<std::uint16_t>(position - 1); }

// Cells from first to last inclusive as a service count; 0 when last < first.
std::uint16_t span(std::uint8_t first, std::uint8_t last) {
    // Both ends count: 1 to 80 gives 80, 5 to 5 gives 1, 5 to 4 gives 0. The result is 16 bits
    // wide because 0 to 255 gives 256, which 8 bits cannot hold.
    return last < first ? 0 : static_cast<std::uint16_t>(last - first + 1);
}

// The length of a text as the services' 16-bit count.
std::uint16_t text_length(const char* text) { return static_cast<std::uint16_t>(strnlen(text, 0xFFFF)); }

// Asks the service anew on each call, so a changed screen mode is seen at once. The result code is
// not looked at; the sizes set beforehand stand in when the query is refused.
vio::mode_info video_mode() {
    vio::mode_info mode;
    mode.length = mode_info_length;
    mode.col = 80;  // what a refused query leaves: the size the layout is made for
    mode.row = 25;
    vio::VioGetMode(&mode, video_handle);
    return mode;
}

// Formats into `buffer` (format_buffer_size bytes) by the printf rules, cut
// at the buffer's end; a format the library rejects gives an empty text.
void format_text(char* buffer, const char* format, va_list arguments) {
    // The screen:: qualifier is needed: this function's own name hides the shared formatter of the
    // same name.
    if (screen::format_text(buffer, format_buffer_size, format, arguments) < 0) buffer[0] = '\0';
}

// The column from which a text of `length` is centred on the screen.
std::uint8_t centred_column(std::size_t length) {
    // On 80 columns a text of 10 starts at 40 - 5 = 35 and one of 79 at 40 - 39 = 1. On 40 columns
    // a text of 79 would give 20 - 39 = -19, which becomes column 1.
    const int column = screen_columns() / 2 - static_cast<int>(length / 2);
    return static_cast<std::uint8_t>(column < 1 ? 1 : column);
}

// The column from which a text of `length` is centred in left..right.
std::uint8_t centred_between_column(std::uint8_t left, std::uint8_t right, std::size_t length) {
    // Between 11 and 20 the width is 10: a text of 4 starts at 11 + 3 = 14, and one of 5 at 11 + 2
    // = 13, the odd cell being left on the right. A text as wide as the range or wider starts at
    // left, as does any text when right lies before left.
    const int width = right - left + 1;
    if (static_cast<long>(length) >= width) return left;
    return static_cast<std::uint8_t>(left + (width - static_cast<int>(length)) / 2);
}

}  // namespace

std::uint8_t current_attribute() { return the_current_attribute; }
// Hands out the module's own record, not a copy, so a later save_screen_state changes what the
// holder of the reference sees.
const screen_state& saved_screen_state() { return the_screen_state; }

// ---------------------------------------------------------------------------
// What the program's run goes through
// ---------------------------------------------------------------------------

void save_screen_state() {
    read_screen_state(&the_screen_state);
    // Takes over the colour found under the cursor, so that a clear_screen right after this keeps
    // the colour the screen had.
    set_text_colour(the_screen_state.attribute);
}

// Blanks the screen in the current attribute, then puts the cursor at the top left, since filling
// cells does not move it. Both sizes come from one mode query.
void clear_screen() {
    const vio::mode_info mode = video_mode();
    fill_cells(1, 1, static_cast<std::uint8_t>(mode.col), static_cast<std::uint8_t>(mode.row), the_current_attribute);
    set_text_position(1, 1);
}

// One attribute serves the whole text, and a null text writes nothing. The services take the row
// before the column, the reverse of this module's own order.
void write_text_attr(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, const char* text) {
    if (!text) return;
    vio::VioWrtCharStrAtt(text, text_length(text), service_position(row), service_position(column), &attribute,
                          video_handle);
}

void fill_cells(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, std::uint8_t attribute) {
    // A cell is two bytes, the character first and its attribute second; the cell reads further
    // down rely on the same order.
    const std::uint8_t cell[2] = {blank, attribute};
    const std::uint16_t count = span(left, right);
    if (count == 0) return;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never pass a bottom
    // of 255. With bottom above top the loop does not run.
    for (int row = top; row <= bottom; ++row)
        vio::VioWrtNCell(cell, count, service_position(static_cast<std::uint8_t>(row)), service_position(left),
                         video_handle);
}

std::uint8_t screen_columns() { return static_cast<std::uint8_t>(video_mode().col); }
std::uint8_t screen_rows() { return static_cast<std::uint8_t>(video_mode().row); }

// The service counts from 0 and the module from 1. Because both variables start at 0, a refused
// query reports column 1.
std::uint8_t cursor_column() {
    std::uint16_t row = 0, column = 0;
    vio::VioGetCurPos(&row, &column, video_handle);
    return static_cast<std::uint8_t>(column + 1);
}

std::uint8_t cursor_row() {
    std::uint16_t row = 0, column = 0;
    vio::VioGetCurPos(&row, &column, video_handle);
    return static_cast<std::uint8_t>(row + 1);
}

// Either pointer may be null when the caller wants just the other value.
void get_cursor_shape(std::uint8_t* first_line, std::uint8_t* last_line) {
    vio::cursor_info cursor;
    vio::VioGetCurType(&cursor, video_handle);
    if (first_line) *first_line = static_cast<std::uint8_t>(cursor.start);
    if (last_line) *last_line = static_cast<std::uint8_t>(cursor.end);
}

std::uint8_t attribute_at(std::uint8_t column, std::uint8_t row) {
    // Two cells, as the module has always read them; the first one counts.
    std::uint8_t cells[4] = {blank, 7, blank, 7};
    // Counted in bytes, not cells, and passed by address because the service writes back how much
    // it read.
    std::uint16_t length = sizeof cells;
    vio::VioReadCellStr(cells, &length, service_position(row), service_position(column), video_handle);
    // Index 1 is the attribute of the first cell; the 7 set above remains if the read is refused.
    return cells[1];
}

}  // namespace screen::os2

namespace screen {

// The save must come first: it reads the cursor's place and the attribute beneath it from the
// screen, and clearing moves the one and overwrites the other.
void screen_start() {
    os2::save_screen_state();
    os2::clear_screen();
}

// The attribute goes straight to the write, so the current attribute keeps its value and the
// cursor stays put. The DOS version sets both the text colour and the text position on its way, so
// callers cannot count on either after a print.
void print_at(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, const char* format, ...) {
    char buffer[os2::format_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    os2::format_text(buffer, format, arguments);
    va_end(arguments);
    os2::write_text_attr(column, row, attribute, buffer);
}

// Moves the real cursor, from which the "from the cursor" fills later read their starting column.
// The printing functions here take explicit positions and do not use it.
void set_text_position(std::uint8_t column, std::uint8_t row) {
    console::vio::VioSetCurPos(os2::service_position(row), os2::service_position(column), os2::video_handle);
}

// Nothing changes on the screen yet; the value is kept for later clears.
void set_text_colour(std::uint8_t attribute) { os2::the_current_attribute = attribute; }

char build_letter() { return 'O'; }

}  // namespace screen

namespace screen::os2 {

// ---------------------------------------------------------------------------
// Formatted and centred printing
// ---------------------------------------------------------------------------

void print_plain_at(std::uint8_t column, std::uint8_t row, const char* format, ...) {
    char buffer[format_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    format_text(buffer, format, arguments);
    va_end(arguments);
    // Writes characters alone, so the text appears in whatever colours its cells already have.
    write_text(column, row, buffer);
}

void print_centred(std::uint8_t row, const char* format, ...) {
    char buffer[format_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    format_text(buffer, format, arguments);
    va_end(arguments);
    // The column can be worked out only after formatting, since it depends on the length of the
    // expanded text, not of the format.
    write_text(centred_column(std::strlen(buffer)), row, buffer);
}

void print_centred_attr(std::uint8_t row, std::uint8_t attribute, const char* format, ...) {
    char buffer[format_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    format_text(buffer, format, arguments);
    va_end(arguments);
    write_text_attr(centred_column(std::strlen(buffer)), row, attribute, buffer);
}

void print_centred_between(std::uint8_t left, std::uint8_t right, std::uint8_t row, const char* format, ...) {
    char buffer[format_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    format_text(buffer, format, arguments);
    va_end(arguments);
    // The range decides where the text starts, not where it ends: a text longer than left to right
    // begins at left and runs on past right.
    write_text(centred_between_column(left, right, std::strlen(buffer)), row, buffer);
}

void print_centred_between_attr(std::uint8_t left, std::uint8_t right, std::uint8_t row, std::uint8_t attribute,
                                const char* format, ...) {
    char buffer[format_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    format_text(buffer, format, arguments);
    va_end(arguments);
    write_text_attr(centred_between_column(left, right, std::strlen(buffer)), row, attribute, buffer);
}

// ---------------------------------------------------------------------------
// Fills over the screen, a row, a row from the cursor, a rectangle
// ---------------------------------------------------------------------------

// The "from the cursor" fills end at the row's last column, like their
// whole-row twins.

void clear_screen_attr(std::uint8_t attribute) { fill_cells(1, 1, screen_columns(), screen_rows(), attribute); }
// The clear functions write blanks and attribute together, the paint functions change attributes
// alone, and the blank and fill functions change characters alone.
void clear_row_attr(std::uint8_t row, std::uint8_t attribute) { fill_cells(1, row, screen_columns(), row, attribute); }
// Only the column comes from the cursor; the row is the caller's. With the cursor at column 30 of
// row 5, a call for row 10 on 80 columns clears columns 30 to 80 of row 10.
void clear_row_from_cursor_attr(std::uint8_t row, std::uint8_t attribute) {
    fill_cells(cursor_column(), row, screen_columns(), row, attribute);
}
// Here the row too comes from the cursor, and the colour is the current attribute.
void clear_to_line_end() {
    const std::uint8_t row = cursor_row();
    fill_cells(cursor_column(), row, screen_columns(), row, the_current_attribute);
}

// The text on the screen stays readable in its new colours, as no character is written.
void paint_screen(std::uint8_t attribute) { paint_cells(1, 1, screen_columns(), screen_rows(), attribute); }
void paint_row(std::uint8_t row, std::uint8_t attribute) { paint_cells(1, row, screen_columns(), row, attribute); }
void paint_row_from_cursor(std::uint8_t row, std::uint8_t attribute) {
    paint_cells(cursor_column(), row, screen_columns(), row, attribute);
}

// Cells keep their attributes, so a coloured background still shows after blanking.
void blank_screen() { blank_cells(1, 1, screen_columns(), screen_rows()); }
void blank_row(std::uint8_t row) { blank_cells(1, row, screen_columns(), row); }
void blank_row_from_cursor(std::uint8_t row) { blank_cells(cursor_column(), row, screen_columns(), row); }

void fill_screen_char(char character) { fill_chars(1, 1, screen_columns(), screen_rows(), character); }
void fill_row_char(std::uint8_t row, char character) { fill_chars(1, row, screen_columns(), row, character); }
void fill_row_from_cursor_char(std::uint8_t row, char character) {
    fill_chars(cursor_column(), row, screen_columns(), row, character);
}

// Rows are written one by one, each from left for the same count; an empty column range returns
// before any service is called.
void paint_cells(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, std::uint8_t attribute) {
    const std::uint16_t count = span(left, right);
    if (count == 0) return;
    for (int row = top; row <= bottom; ++row)
        vio::VioWrtNAttr(&attribute, count, service_position(static_cast<std::uint8_t>(row)), service_position(left),
                         video_handle);
}

void blank_cells(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
    fill_chars(left, top, right, bottom, static_cast<char>(blank));
}

// The blank functions end here too, with a space as the character.
void fill_chars(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, char character) {
    const std::uint16_t count = span(left, right);
    if (count == 0) return;
    for (int row = top; row <= bottom; ++row)
        vio::VioWrtNChar(&character, count, service_position(static_cast<std::uint8_t>(row)), service_position(left),
                         video_handle);
}

// ---------------------------------------------------------------------------
// Single cells, lines and frames
// ---------------------------------------------------------------------------

void write_text(std::uint8_t column, std::uint8_t row, const char* text) {
    if (!text) return;
    vio::VioWrtCharStr(text, text_length(text), service_position(row), service_position(column), video_handle);
}

void put_char(std::uint8_t column, std::uint8_t row, char character) {
    if (character == bell) {
        // The position is ignored and the cell there stays as it was.
        vio::DosBeep(beep_frequency_hz, beep_duration_ms);
        return;
    }
    vio::VioWrtCharStr(&character, 1, service_position(row), service_position(column), video_handle);
}

// Unlike put_char it has no special case for the bell, and it sets the cell's colour as well as
// its character.
void put_char_attr(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, char character) {
    vio::VioWrtCharStrAtt(&character, 1, service_position(row), service_position(column), &attribute, video_handle);
}

void set_cell_attr(std::uint8_t column, std::uint8_t row, std::uint8_t attribute) {
    vio::VioWrtNAttr(&attribute, 1, service_position(row), service_position(column), video_handle);
}

void draw_horizontal(std::uint8_t first_column, std::uint8_t last_column, std::uint8_t row, std::uint8_t attribute,
                     char character) {
    // When last_column lies before first_column the count is 0 and nothing is drawn; draw_box
    // relies on this for boxes without room between their corners.
    const std::uint16_t count = span(first_column, last_column);
    if (count == 0) return;
    const std::uint8_t cell[2] = {static_cast<std::uint8_t>(character), attribute};
    vio::VioWrtNCell(cell, count, service_position(row), service_position(first_column), video_handle);
}

void draw_vertical(std::uint8_t first_row, std::uint8_t last_row, std::uint8_t column, std::uint8_t attribute,
                   char character) {
    // A vertical run is not contiguous for the services, so it takes one call per cell. With
    // last_row above first_row nothing is drawn, which draw_box needs for boxes two rows high or
    // less.
    for (int row = first_row; row <= last_row; ++row)
        put_char_attr(column, static_cast<std::uint8_t>(row), attribute, character);
}

void draw_box(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, std::uint8_t attribute,
              const char* frame) {
    // The frame needs at least six characters, in the order unpacked below; further ones are
    // ignored. "+-+|++" gives plus signs at the corners, dashes across and bars down the sides. A
    // shorter string draws nothing at all.
    if (!frame || strnlen(frame, 6) < 6) return;
    const char top_left = frame[0], horizontal = frame[1], top_right = frame[2];
    const char vertical = frame[3], bottom_left = frame[4], bottom_right = frame[5];
    // The edges run from left + 1 to right - 1 and top + 1 to bottom - 1; where
    // that would wrap around the 8-bit range (right or bottom 0) there are none.
    const auto after = [](std::uint8_t position) { return static_cast<std::uint8_t>(position + 1); };
    // In 8 bits the position before 0 is 255, so without the tests below a right of 0 would draw
    // an edge reaching to column 255.
    const auto before = [](std::uint8_t position) { return static_cast<std::uint8_t>(position - 1); };

    // A box from column 10, row 5 to column 20, row 8 has edges over columns 11 to 19 and rows 6
    // to 7, so edges and corners do not overwrite each other. In a box one cell wide the corners
    // share cells, and the right-hand ones, written later, remain.
    put_char_attr(left, top, attribute, top_left);
    if (left < 255 && right > 0) draw_horizontal(after(left), before(right), top, attribute, horizontal);
    put_char_attr(right, top, attribute, top_right);
    if (top < 255 && bottom > 0) {
        draw_vertical(after(top), before(bottom), left, attribute, vertical);
        draw_vertical(after(top), before(bottom), right, attribute, vertical);
    }
    put_char_attr(left, bottom, attribute, bottom_left);
    if (left < 255 && right > 0) draw_horizontal(after(left), before(right), bottom, attribute, horizontal);
    put_char_attr(right, bottom, attribute, bottom_right);
}

// ---------------------------------------------------------------------------
// Reads, regions and the screen state
// ---------------------------------------------------------------------------

char char_at(std::uint8_t column, std::uint8_t row) {
    // The caller gets this blank if the service refuses the position.
    char character = static_cast<char>(blank);
    std::uint16_t length = 1;
    vio::VioReadCharStr(&character, &length, service_position(row), service_position(column), video_handle);
    return character;
}

// The attribute pointer comes before the character pointer, the reverse of the order within the
// cell. Either may be null.
void cell_at(std::uint8_t column, std::uint8_t row, std::uint8_t* attribute, std::uint8_t* character) {
    std::uint8_t cell[2] = {blank, 7};
    std::uint16_t length = sizeof cell;
    vio::VioReadCellStr(cell, &length, service_position(row), service_position(column), video_handle);
    if (character) *character = cell[0];
    if (attribute) *attribute = cell[1];
}

void save_region(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, std::uint8_t* buffer,
                 std::size_t buffer_size) {
    // Rows are stored one after another without gaps, two bytes to a cell. For a whole screen,
    // screen_buffer_size gives the bytes needed.
    const std::size_t row_bytes = 2u * span(left, right);
    if (!buffer || row_bytes == 0) return;
    std::size_t used = 0;
    for (int row = top; row <= bottom && used < buffer_size; ++row) {
        // The last row is cut to the room left: ten columns take 20 bytes a row, so a buffer of 50
        // receives 20, 20 and then 10 bytes.
        auto length = static_cast<std::uint16_t>(std::min(row_bytes, buffer_size - used));
        vio::VioReadCellStr(buffer + used, &length, service_position(static_cast<std::uint8_t>(row)),
                            service_position(left), video_handle);
        used += length;  // what the service read: less at the end of the screen
    }
}

void restore_region(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                    const std::uint8_t* buffer, std::size_t buffer_size) {
    // Expects the layout save_region leaves for a rectangle lying wholly on the screen, each row
    // taking row_bytes, so pass the same four edges as for the save. A buffer too small for the
    // rectangle restores just the rows or part row it holds.
    const std::size_t row_bytes = 2u * span(left, right);
    if (!buffer || row_bytes == 0) return;
    std::size_t used = 0;
    for (int row = top; row <= bottom && used < buffer_size; ++row) {
        const auto length = static_cast<std::uint16_t>(std::min(row_bytes, buffer_size - used));
        vio::VioWrtCellStr(buffer + used, length, service_position(static_cast<std::uint8_t>(row)),
                           service_position(left), video_handle);
        used += length;
    }
}

std::size_t screen_buffer_size() {
    const vio::mode_info mode = video_mode();
    // 25 rows of 80 columns give 25 * 80 * 2 = 4000 bytes.
    return static_cast<std::size_t>(static_cast<std::uint8_t>(mode.row)) * static_cast<std::uint8_t>(mode.col) * 2u;
}

void read_screen_state(screen_state* record) {
    if (!record) return;
    std::uint16_t row = 0, column = 0;
    // The position has to be known first, because the attribute recorded below is the one of the
    // cell under the cursor.
    vio::VioGetCurPos(&row, &column, video_handle);
    record->cursor_row = static_cast<std::uint8_t>(row + 1);
    record->cursor_column = static_cast<std::uint8_t>(column + 1);
    record->attribute = attribute_at(record->cursor_column, record->cursor_row);
    record->rows = screen_rows();
    record->columns = screen_columns();
    get_cursor_shape(&record->cursor_start, &record->cursor_end);
}

// ---------------------------------------------------------------------------
// Cursor shapes
// ---------------------------------------------------------------------------

namespace {

// Start and end may be scan lines counted from 0, as set_cursor_shape passes them, or the negative
// percentages of set_cursor_style; hence the signed parameters.
void set_cursor(std::int16_t start, std::int16_t end, std::int16_t attribute) {
    const vio::cursor_info cursor{start, end, 0, attribute};
    vio::VioSetCurType(&cursor, video_handle);
}

}  // namespace

void restore_cursor_shape() { set_cursor(the_screen_state.cursor_start, the_screen_state.cursor_end, 0); }

// The attribute 0 also makes a cursor hidden by style 0 visible again.
void set_cursor_shape(std::uint8_t first_line, std::uint8_t last_line) { set_cursor(first_line, last_line, 0); }

void set_cursor_style(std::uint8_t style) {
    // Scan lines as negative numbers: per cent of the cell's height.
    switch (style) {
        // Same shape as style 1; only the attribute hides it.
        case 0: set_cursor(-90, -100, vio::cursor_hidden); break;
        case 1: set_cursor(-90, -100, 0); break;
        // Style 2 fills the lower half of the cell and style 3 its full height.
        case 2: set_cursor(-50, -100, 0); break;
        case 3: set_cursor(0, -100, 0); break;
        // An unknown style leaves the cursor as it is.
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

bool key_waiting() {
    vio::key_info key;
    // Peeking leaves the keystroke in the queue, so a following read_key still receives it.
    vio::KbdPeek(&key, keyboard_handle);
    return (key.status & vio::key_complete) != 0;
}

// Waits for a key. An ordinary one returns its character in the low byte, so 'A' gives 0x41; an
// extended one returns its scan code in the high byte over a zero low byte, so F1, character 0 and
// scan 0x3B, gives 0x3B00.
std::uint16_t read_key() {
    constexpr std::uint8_t grey_key = 0xE0;
    vio::key_info key;
    vio::KbdCharIn(&key, vio::key_wait, keyboard_handle);
    // The marker may arrive in either byte with the other one 0; such a keystroke does not yet say
    // which key was pressed.
    if ((key.character == grey_key && key.scan == 0) || (key.character == 0 && key.scan == grey_key)) {
        // The first half of an extended key: the next keystroke names it.
        vio::key_info second;
        vio::KbdCharIn(&second, vio::key_wait, keyboard_handle);
        // The second half may carry its code in either byte as well. The character still holds
        // 0xE0 or 0 from the first half, so the test below takes the key as extended: 0xE0
        // followed by scan 0x48 gives 0x4800.
        key.scan = second.scan == 0 ? second.character : second.scan;
    }
    // An extended key arriving as one keystroke with character 0xE0 gives the same result as one
    // with character 0. If both bytes are 0 the function returns 0.
    const bool extended = (key.character == 0 || key.character == grey_key) && key.scan != 0;
    return extended ? static_cast<std::uint16_t>(key.scan << 8) : key.character;
}

}  // namespace screen::os2
