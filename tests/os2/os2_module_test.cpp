// The OS/2 module's operations that the program does not call: centring,
// fills from the cursor, frames, regions, cursor shapes, the beep and keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/os2/os2_fixture.h"

namespace {

using os2_testing::padded;
using os2_testing::repeated;
namespace os2 = screen::os2;
namespace vio = console::vio;

// SetUp gives each test an 80 by 25 screen of blanks in attribute 07; the expected rows below
// count on that wherever a test does not open its own screen.
class os2_module : public os2_testing::os2_test {};

// Screen and text width are halved separately, each rounded down, so "abc" starts at column 39
// with 38 blanks before it and 39 after. In the cases between two columns, text that is too wide
// starts at the left column and runs past the right one: twelve characters from column 11 reach
// column 22.
TEST_F(os2_module, centred_text_starts_where_the_halves_say) {
    const struct {
        const char* name;
        std::function<void()> print;
        std::string row_2;
        std::string attributes_2;
    } cases[] = {
        // (80 / 2) - (4 / 2) = 38; (80 / 2) - (3 / 2) = 39
        {"even length", [] { os2::print_centred(2, "%s", "abcd"); }, padded(padded("", 37) + "abcd"), repeated("07", 80)},
        {"odd length", [] { os2::print_centred(2, "%s", "abc"); }, padded(padded("", 38) + "abc"), repeated("07", 80)},
        {"in an attribute", [] { os2::print_centred_attr(2, 0x1E, "%d", 1234); }, padded(padded("", 37) + "1234"),
         repeated("07", 37) + repeated("1E", 4) + repeated("07", 39)},
        {"wider than the screen", [] { os2::print_centred(2, "%s", std::string(81, 'w').c_str()); },
         padded("", 80, 'w'), repeated("07", 80)},
        // width 10: 11 + (10 - 4) / 2 = 14
        {"between 11 and 20", [] { os2::print_centred_between(11, 20, 2, "%s", "abcd"); },
         padded(padded("", 13) + "abcd"), repeated("07", 80)},
        {"between, too wide", [] { os2::print_centred_between(11, 20, 2, "%s", "abcdefghijkl"); },
         padded(padded("", 10) + "abcdefghijkl"), repeated("07", 80)},
        {"between, in an attribute", [] { os2::print_centred_between_attr(11, 20, 2, 0x4F, "%s", "ab"); },
         padded(padded("", 14) + "ab"), repeated("07", 14) + repeated("4F", 2) + repeated("07", 64)},
    };
    for (const auto& c : cases) {
        // A fresh screen for each case, or a longer text from the case before would still show
        // beside a shorter one.
        open(80, 25);
        c.print();
        EXPECT_EQ(row_text(2), c.row_2) << c.name;
        EXPECT_EQ(row_attributes(2), c.attributes_2) << c.name;
    }
}

TEST_F(os2_module, plain_writes_keep_the_attributes_and_paints_keep_the_characters) {
    // Dots in 1F instead of blanks in 07, so that a cell left alone can be told from one that was
    // blanked or reset to the default colour.
    open(80, 25, 0x1F, '.');
    // Column first, then row: the text lands at column 3 of row 1. The centred prints take the row
    // without a column.
    os2::print_plain_at(3, 1, "%s", "ab");
    os2::paint_row(2, 0x4E);
    os2::blank_row(3);
    os2::fill_row_char(4, '*');
    os2::put_char(1, 5, 'z');
    os2::set_cell_attr(2, 5, 0x70);
    EXPECT_EQ(row_text(1), padded("..ab", 80, '.'));
    EXPECT_EQ(row_attributes(1), repeated("1F", 80));
    EXPECT_EQ(row_text(2), padded("", 80, '.'));
    EXPECT_EQ(row_attributes(2), repeated("4E", 80));
    EXPECT_EQ(row_text(3), padded(""));
    EXPECT_EQ(row_text(4), padded("", 80, '*'));
    EXPECT_EQ(row_attributes(4), repeated("1F", 80));
    EXPECT_EQ(row_text(5), padded("z", 80, '.'));
    // Column 1 keeps its 1F although put_char wrote there, column 2 has the new 70, and 78 cells
    // are untouched.
    EXPECT_EQ(row_attributes(5), "1F70" + repeated("1F", 78));
}

TEST_F(os2_module, fills_from_the_cursor_end_at_the_last_column) {
    // From column 70 to column 80 is 11 cells, with 69 before them. Rows 5 to 7 are named by the
    // calls and take only the column from the cursor; clear_to_line_end works on the cursor's own
    // row 3, in the text colour set here.
    screen::set_text_position(70, 3);
    screen::set_text_colour(0x2F);
    os2::clear_row_from_cursor_attr(5, 0x1E);
    os2::fill_row_from_cursor_char(6, '*');
    os2::paint_row_from_cursor(7, 0x4F);
    os2::clear_to_line_end();
    EXPECT_EQ(row_attributes(5), repeated("07", 69) + repeated("1E", 11));
    EXPECT_EQ(row_text(6), padded("", 69) + padded("", 11, '*'));
    EXPECT_EQ(row_attributes(7), repeated("07", 69) + repeated("4F", 11));
    EXPECT_EQ(row_attributes(3), repeated("07", 69) + repeated("2F", 11));
    // The fills must leave the cursor where it was, since each of them starts from its column.
    EXPECT_EQ(grid_cursor_column(), 70);
    EXPECT_EQ(grid_cursor_row(), 3);
}

TEST_F(os2_module, draw_box_puts_corners_and_edges_in_order) {
    const std::string tl = "\xDA", h = "\xC4", tr = "\xBF", v = "\xB3", bl = "\xC0", br = "\xD9";
    // The corners are given as left, top, right, bottom. Columns 2 to 6 leave three edge cells
    // between the corners, and rows 2 to 4 leave one row of sides.
    os2::draw_box(2, 2, 6, 4, 0x1E, os2::frame_single);
    os2::draw_box(2, 8, 6, 8, 0x1E, os2::frame_single);    // one row: the bottom edge is drawn last
    os2::draw_box(10, 10, 10, 12, 0x1E, os2::frame_single);  // one column: the right corners are drawn last
    // Two columns by two rows have no room for edges, so only the four corners appear.
    os2::draw_box(20, 10, 21, 11, 0x1E, os2::frame_double);
    os2::draw_box(30, 10, 31, 11, 0x1E, "ab");              // too short a frame set: nothing

    EXPECT_EQ(row_text(2), padded(" " + tl + h + h + h + tr));
    EXPECT_EQ(row_text(3), padded(" " + v + "   " + v));
    EXPECT_EQ(row_text(4), padded(" " + bl + h + h + h + br));
    EXPECT_EQ(row_attributes(3), "071E" + repeated("07", 3) + "1E" + repeated("07", 74));  // the inside untouched
    EXPECT_EQ(row_text(8), padded(" " + bl + h + h + h + br));
    // Index 9 is column 10. The left and right sides share this column, and what was drawn last is
    // what remains.
    EXPECT_EQ(row_text(10).substr(9, 1), tr);
    EXPECT_EQ(row_text(11).substr(9, 1), v);
    EXPECT_EQ(row_text(12).substr(9, 1), br);
    EXPECT_EQ(row_text(10).substr(19, 2), "\xC9\xBB");
    EXPECT_EQ(row_text(11).substr(19, 2), "\xC8\xBC");
    EXPECT_EQ(row_text(10).substr(29, 2), "  ");
}

TEST_F(os2_module, a_box_with_right_and_bottom_0_shows_only_its_top_left_corner) {
    // right - 1 and bottom - 1 must not wrap around to 255 and draw edges.
    os2::draw_box(3, 3, 0, 0, 0x4F, os2::frame_single);
    // Wrapped edges could land far from the corner, so the text of the whole screen is compared,
    // not just the rows around it.
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(row_text(row), row == 3 ? padded("  \xDA") : padded("")) << "row " << row;
}

TEST_F(os2_module, a_saved_region_restores_the_same_cells) {
    // Character and attribute both depend on the position, so cells put back in the wrong place
    // show up. The largest attribute, 24 * 3 + 79 = 151, still fits a byte.
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            grid().set(column, row, console::cell{static_cast<std::uint8_t>('A' + (row + column) % 26),
                                                  static_cast<std::uint8_t>(row * 3 + column)});
    const std::string before = screen_dump();

    // Two bytes a cell, five columns (3 to 7) and three rows (2 to 4): 30 bytes.
    std::vector<std::uint8_t> region(2 * 5 * 3);
    os2::save_region(3, 2, 7, 4, region.data(), region.size());
    std::vector<std::uint8_t> whole(os2::screen_buffer_size());
    ASSERT_EQ(whole.size(), 80u * 25u * 2u);
    os2::save_region(1, 1, 80, 25, whole.data(), whole.size());

    os2::clear_screen_attr(0x70);
    os2::restore_region(3, 2, 7, 4, region.data(), region.size());
    std::uint8_t attribute = 0, character = 0;
    os2::cell_at(3, 2, &attribute, &character);
    // Column 3 of row 2 is column 2 of row 1 counted from 0, as the pattern was laid: 'A' + 3 is
    // 'D', and the attribute is 5.
    EXPECT_EQ(character, 'A' + (1 + 2) % 26);
    EXPECT_EQ(attribute, 1 * 3 + 2);
    EXPECT_EQ(static_cast<std::uint8_t>(os2::char_at(7, 4)), 'A' + (3 + 6) % 26);
    EXPECT_EQ(os2::attribute_at(8, 4), 0x70);  // just outside the region

    // Puts back the cells outside the small region too, which the clearing had wiped, so the whole
    // screen can be compared with the start.
    os2::restore_region(1, 1, 80, 25, whole.data(), whole.size());
    EXPECT_EQ(screen_dump(), before);
}

TEST_F(os2_module, regions_stop_at_the_screen_end_and_never_go_past_the_buffer) {
    // Columns 79 to 81 of rows 24 and 25: a row's read runs on into the next
    // row and stops at the screen's last cell.
    grid().set(78, 23, console::cell{'p', 0x11});
    grid().set(79, 23, console::cell{'q', 0x22});
    grid().set(0, 24, console::cell{'r', 0x33});
    grid().set(78, 24, console::cell{'s', 0x44});
    grid().set(79, 24, console::cell{'t', 0x55});
    using bytes = std::vector<std::uint8_t>;

    // Filled with 0xEE so that bytes the call does not write stay recognisable. Three columns by
    // two rows would be 12 bytes, but the screen ends after five cells, so the last two stay 0xEE.
    // The cell 'r' comes out as column 81 of row 24, which is column 1 of row 25.
    bytes roomy(12, 0xEE);
    os2::save_region(79, 24, 81, 25, roomy.data(), roomy.size());
    EXPECT_EQ(roomy, (bytes{'p', 0x11, 'q', 0x22, 'r', 0x33, 's', 0x44, 't', 0x55, 0xEE, 0xEE}));

    bytes tight(12, 0xEE);
    // The vector is longer than the 7 bytes announced, so a write beyond them would replace an
    // 0xEE and be seen. The first row takes 6 of the 7.
    os2::save_region(79, 24, 81, 25, tight.data(), 7);  // the second row gets one byte: no whole cell
    EXPECT_EQ(tight, (bytes{'p', 0x11, 'q', 0x22, 'r', 0x33, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

    const std::uint8_t cells[] = {'X', 0x4F, 'Y', 0x4F, 'Z', 0x4F};
    os2::restore_region(1, 1, 3, 2, cells, sizeof cells);  // one row's worth: row 2 is left alone
    EXPECT_EQ(row_text(1), padded("XYZ"));
    EXPECT_EQ(row_attributes(1), repeated("4F", 3) + repeated("07", 77));
    EXPECT_EQ(row_text(2), padded(""));
}

TEST_F(os2_module, cursor_shapes_and_styles) {
    screen::screen_start();
    const auto shape = [] {
        std::uint8_t first = 0, last = 0;
        os2::get_cursor_shape(&first, &last);
        return std::pair<int, int>{first, last};
    };
    const std::pair<int, int> start_shape = shape();

    os2::set_cursor_style(0);
    EXPECT_FALSE(grid().cursor_visible);
    // As unsigned bytes, 256 - 90 = 166 (0xA6) and 256 - 100 = 156 (0x9C).
    EXPECT_EQ(shape(), (std::pair<int, int>{0xA6, 0x9C}));  // -90 and -100 per cent, low bytes
    os2::set_cursor_style(2);
    EXPECT_TRUE(grid().cursor_visible);
    EXPECT_EQ(shape(), (std::pair<int, int>{0xCE, 0x9C}));  // -50
    // The shape expected here is the one style 2 left, so this check depends on the call before
    // it.
    os2::set_cursor_style(9);  // no such style: nothing changes
    EXPECT_EQ(shape(), (std::pair<int, int>{0xCE, 0x9C}));
    os2::set_cursor_shape(3, 5);
    EXPECT_EQ(shape(), (std::pair<int, int>{3, 5}));
    os2::restore_cursor_shape();
    EXPECT_EQ(shape(), start_shape);
    EXPECT_TRUE(grid().cursor_visible);
}

TEST_F(os2_module, bell_beeps_and_writes_nothing) {
    // The dump holds characters and attributes, so a bell drawn as a cell would make it differ.
    // The cursor is not part of it.
    const std::string before = screen_dump();
    os2::put_char(1, 1, 7);
    EXPECT_EQ(screen_dump(), before);
    EXPECT_EQ(vio::testing::beep_count(), 1u);
    EXPECT_EQ(vio::testing::last_beep().frequency_hz, 1380u);
    EXPECT_EQ(vio::testing::last_beep().duration_ms, 1000u);
    os2::put_char_attr(1, 1, 0x1E, 7);  // with an attribute it is a character
    EXPECT_EQ(grid().at(0, 0), (console::cell{7, 0x1E}));
}

TEST_F(os2_module, read_key_codes) {
    struct keystroke {
        std::uint8_t character, scan;
    };
    // An ordinary key gives its character and drops the scan code. An extended key gives its code
    // in the high byte over a zero low byte: scan 0x3B becomes 0x3B00. After a lone 0xE0 prefix,
    // the code comes from the next keystroke, from its character (0x48) or, if that is 0, its scan
    // code (0x4B).
    const struct {
        const char* name;
        std::vector<keystroke> keystrokes;
        std::uint16_t code;
    } cases[] = {
        {"ordinary key", {{'a', 0x1E}}, 'a'},
        {"function key", {{0, 0x3B}}, 0x3B00},
        {"grey cursor key", {{0xE0, 0x48}}, 0x4800},
        {"0xE0 then a character", {{0xE0, 0}, {0x48, 0}}, 0x4800},
        {"scan 0xE0 then a character", {{0, 0xE0}, {0x50, 0}}, 0x5000},
        {"0xE0 then a key with a scan code", {{0xE0, 0}, {0, 0x4B}}, 0x4B00},
        {"character 0 without scan code", {{0, 0}}, 0},
    };
    for (const auto& c : cases) {
        // A failed expectation does not end the loop, so keys left over from one case must not
        // reach the next.
        vio::testing::kbd_queue_clear();
        for (const keystroke& k : c.keystrokes) vio::testing::kbd_queue_push(k.character, k.scan);
        vio::testing::kbd_queue_push('z', 0x2C);  // must be left for the next read
        EXPECT_TRUE(os2::key_waiting()) << c.name;
        EXPECT_EQ(os2::read_key(), c.code) << c.name;
        EXPECT_EQ(os2::read_key(), 'z') << c.name;
        // Nothing may remain after the 'z': a two-keystroke key that took only its first half
        // would have left its second in the queue.
        EXPECT_FALSE(os2::key_waiting()) << c.name;
    }
}

}  // namespace
