// The OS/2 build's screen module over the video and keyboard services (the
// Vio/Kbd stand-in on the host). It provides screen_start, print_at,
// set_text_position, set_text_colour and build_letter of screen/screen.h,
// and the module's whole shape besides: centred printing, region fills,
// frames, saving and restoring regions, cursor shapes and keyboard reads,
// most of which the program's run never calls.
//
// One contract for the whole module:
// - Columns and rows count from 1 at the top-left corner; the services get
//   row - 1 and column - 1 (video handle 0). A position of 0 or beyond the
//   screen is refused by the service, so nothing is written.
// - Writes put text straight into the cells, never move the cursor and never
//   scroll: text that reaches the end of a row goes on at column 1 of the
//   next, and is cut at the last cell of the screen. Every byte is shown as a
//   character, carriage return and line feed included.
// - A rectangle (left, top, right, bottom) is written one service call a row;
//   with top > bottom or right < left nothing is written.
// - No result code of a service is looked at.
#pragma once

#include <cstddef>
#include <cstdint>

namespace screen::os2 {

// What save_screen_state finds at start-up.
struct screen_state {
    std::uint8_t attribute = 0;      // of the cell under the cursor
    std::uint8_t rows = 0;           // of the video mode
    std::uint8_t columns = 0;
    std::uint8_t cursor_row = 0;     // from 1
    std::uint8_t cursor_column = 0;  // from 1
    std::uint8_t cursor_start = 0;   // first scan line of the cursor shape
    std::uint8_t cursor_end = 0;     // last scan line of the cursor shape
};

// The attribute that set_text_colour last set (7 at load); clear_screen and
// clear_to_line_end fill in it.
std::uint8_t current_attribute();
// The module's record, filled by save_screen_state (all zero before).
const screen_state& saved_screen_state();

// The size of print_at's format buffer: at most 511 characters of text, cut
// there, and the terminating zero.
inline constexpr std::size_t format_buffer_size = 512;

// Frame sets for draw_box, in code page 437: top-left corner, horizontal
// line, top-right corner, vertical line, bottom-left corner, bottom-right corner.
inline constexpr char frame_blank[] = "      ";
inline constexpr char frame_single[] = "\xDA\xC4\xBF\xB3\xC0\xD9";
inline constexpr char frame_double[] = "\xC9\xCD\xBB\xBA\xC8\xBC";
static_assert(sizeof frame_blank == 7 && sizeof frame_single == 7 && sizeof frame_double == 7);

// --- What the program's run goes through ---

// Fills saved_screen_state() (cursor, the attribute under it, the mode's
// size, the cursor shape) and makes that attribute current.
void save_screen_state();
// Every cell a blank in current_attribute(), then the cursor to (1, 1).
void clear_screen();
// The text from (column, row), every character in `attribute`.
void write_text_attr(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, const char* text);
// Blanks (a space) in `attribute` over the rectangle.
void fill_cells(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, std::uint8_t attribute);
// The video mode's size. 80 x 25 if the mode cannot be asked.
std::uint8_t screen_columns();
std::uint8_t screen_rows();
// The cursor's position, from 1.
std::uint8_t cursor_column();
std::uint8_t cursor_row();
// The low bytes of the cursor shape's first and last scan line.
void get_cursor_shape(std::uint8_t* first_line, std::uint8_t* last_line);
// The attribute of the cell; 7 when the position is off the screen.
std::uint8_t attribute_at(std::uint8_t column, std::uint8_t row);

// --- The rest of the module (not called by the program) ---

// As print_at, but characters only: the cells keep their attributes.
void print_plain_at(std::uint8_t column, std::uint8_t row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Formatted, from column (columns / 2) - (length / 2) (at least 1).
void print_centred(std::uint8_t row, const char* format, ...) __attribute__((format(printf, 2, 3)));
void print_centred_attr(std::uint8_t row, std::uint8_t attribute, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Formatted and centred in columns left..right: a text at least as wide
// starts at `left`, a shorter one at left + (width - length) / 2.
void print_centred_between(std::uint8_t left, std::uint8_t right, std::uint8_t row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void print_centred_between_attr(std::uint8_t left, std::uint8_t right, std::uint8_t row, std::uint8_t attribute,
                                const char* format, ...) __attribute__((format(printf, 5, 6)));

// Blanks in an attribute: the whole screen (the cursor stays), a whole row,
// a row from the cursor's column to its last column, and the cursor's row
// from the cursor in current_attribute().
void clear_screen_attr(std::uint8_t attribute);
void clear_row_attr(std::uint8_t row, std::uint8_t attribute);
void clear_row_from_cursor_attr(std::uint8_t row, std::uint8_t attribute);
void clear_to_line_end();

// The same areas, attributes only.
void paint_screen(std::uint8_t attribute);
void paint_row(std::uint8_t row, std::uint8_t attribute);
void paint_row_from_cursor(std::uint8_t row, std::uint8_t attribute);
// The same areas, spaces only.
void blank_screen();
void blank_row(std::uint8_t row);
void blank_row_from_cursor(std::uint8_t row);
// The same areas, one character only.
void fill_screen_char(char character);
void fill_row_char(std::uint8_t row, char character);
void fill_row_from_cursor_char(std::uint8_t row, char character);

// Rectangles: attributes only; spaces only; one character only.
void paint_cells(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, std::uint8_t attribute);
void blank_cells(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom);
void fill_chars(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, char character);

// Characters only, the cells keep their attributes.
void write_text(std::uint8_t column, std::uint8_t row, const char* text);
// One character; BEL (7) writes nothing and beeps at 1380 Hz for 1000 ms.
void put_char(std::uint8_t column, std::uint8_t row, char character);
void put_char_attr(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, char character);
void set_cell_attr(std::uint8_t column, std::uint8_t row, std::uint8_t attribute);

// Lines of one character in one attribute, first..last inclusive.
void draw_horizontal(std::uint8_t first_column, std::uint8_t last_column, std::uint8_t row, std::uint8_t attribute,
                     char character);
void draw_vertical(std::uint8_t first_row, std::uint8_t last_row, std::uint8_t column, std::uint8_t attribute,
                   char character);
// A frame from a six-character frame set (frame_single and the others), in
// this order: top-left corner, top edge, top-right corner, left edge, right
// edge, bottom-left corner, bottom edge, bottom-right corner. A frame set
// shorter than six characters draws nothing.
void draw_box(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, std::uint8_t attribute,
              const char* frame);

// The character, or character and attribute, of one cell.
char char_at(std::uint8_t column, std::uint8_t row);
void cell_at(std::uint8_t column, std::uint8_t row, std::uint8_t* attribute, std::uint8_t* character);

// Copies the rectangle's cells (character, attribute; row after row) into
// `buffer`, and back onto the screen. Neither goes past `buffer_size` bytes:
// a row that does not fit whole is cut there.
void save_region(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom, std::uint8_t* buffer,
                 std::size_t buffer_size);
void restore_region(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                    const std::uint8_t* buffer, std::size_t buffer_size);
// Rows x columns x 2: what save_region needs for the whole screen.
std::size_t screen_buffer_size();

// Fills `record` as save_screen_state fills the module's own, leaving
// current_attribute() alone.
void read_screen_state(screen_state* record);

// Cursor shapes, always visible except style 0: the shape found at start;
// the given scan lines; or a style: 0 hidden, 1 a low line, 2 the lower
// half, 3 the whole cell. Other styles do nothing.
void restore_cursor_shape();
void set_cursor_shape(std::uint8_t first_line, std::uint8_t last_line);
void set_cursor_style(std::uint8_t style);

// True when a complete keystroke is waiting.
bool key_waiting();
// Waits for a keystroke: its character for an ordinary key, its scan code x
// 256 for an extended key (character 0 or 0xE0 with a scan code). A
// keystroke of 0xE0 with scan code 0, or of 0 with scan code 0xE0, is the
// first half of one: the next keystroke gives the scan code (its character
// when its own scan code is 0).
std::uint16_t read_key();

}  // namespace screen::os2
