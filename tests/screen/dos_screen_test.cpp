// The DOS text back end over the conio stand-in: clamped positions,
// wrapping, scrolling, where the cursor ends, the colour number and the
// 79-character format limit.
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/screen_fixture.h"

namespace {

using screen_testing::attributes;
using screen_testing::padded;

// Drives the screen calls on the fixture's detached grid and then reads the grid back, so that
// characters, attributes and the cursor are checked as they ended up. The fixture opens a fresh 80
// by 25 screen before each test; a test that needs another size, or a clean screen inside a loop,
// calls start again. Screen positions count from 1, while direct grid().at calls count from 0 and
// take the column first.
class dos_screen : public screen_testing::screen_test {};

TEST_F(dos_screen, screen_start_blanks_a_50_row_screen_in_light_grey) {
    // The detached screen is opened in 0x1F, so cells that read 07 afterwards show that
    // screen_start has repainted all 50 rows.
    start(80, 50, 0x1F);
    for (int row = 1; row <= 50; ++row) {
        EXPECT_EQ(row_text(row), padded("")) << "row " << row;
        EXPECT_EQ(row_attributes(row), attributes("07", 0)) << "row " << row;
    }
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_TRUE(grid().cursor_visible);
}

TEST_F(dos_screen, positions_outside_the_screen_are_clamped_to_its_edges) {
    struct case_ {
        std::uint8_t column, row;
        int shown_column, shown_row;
    };
    const case_ cases[] = {
        {1, 0, 1, 1},
        {0, 7, 1, 7},
        {1, 40, 1, 25},
        {90, 3, 80, 3},
        {255, 3, 80, 3},
        {1, 255, 1, 25},
    };
    for (const case_& c : cases) {
        // Two cases end at column 80 of row 3 and two at column 1 of row 25, so without a fresh
        // screen an X left by the earlier case would satisfy the later one.
        start(80, 25);
        screen::set_text_position(c.column, c.row);
        EXPECT_EQ(cursor_column(), c.shown_column) << int{c.column} << "," << int{c.row};
        EXPECT_EQ(cursor_row(), c.shown_row) << int{c.column} << "," << int{c.row};
        screen::print_at(c.column, c.row, screen::white, "X");
        EXPECT_EQ(grid().at(c.shown_column - 1, c.shown_row - 1).character, 'X') << int{c.column} << "," << int{c.row};
    }
}

TEST_F(dos_screen, text_past_column_80_goes_on_at_column_1_of_the_next_row) {
    screen::print_at(75, 3, screen::yellow, "0123456789");
    EXPECT_EQ(row_text(3), padded("", 74) + "012345");
    EXPECT_EQ(row_text(4), padded("6789"));
    EXPECT_EQ(row_attributes(4), attributes("0E", 4));
    EXPECT_EQ(cursor_column(), 5);
    EXPECT_EQ(cursor_row(), 4);
}

TEST_F(dos_screen, cursor_stands_behind_the_text_or_at_the_start_of_the_next_row) {
    screen::print_at(1, 5, screen::light_grey, "%s", std::string(79, 'a').c_str());
    EXPECT_EQ(cursor_column(), 80);
    EXPECT_EQ(cursor_row(), 5);

    // The tenth character lands in column 80, and the cursor moves on at once instead of waiting
    // for an eleventh.
    screen::print_at(71, 6, screen::light_grey, "0123456789");
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 7);
}

TEST_F(dos_screen, ending_in_column_80_of_the_last_row_scrolls_the_screen_up) {
    screen::print_at(1, 1, screen::white, "top row");
    screen::print_at(1, 2, screen::white, "second row");
    // Filling the last cell is enough to scroll: the digits move up to row 24 and the old row 1 is
    // lost.
    screen::print_at(71, 25, screen::yellow, "0123456789");
    EXPECT_EQ(row_text(1), padded("second row"));
    EXPECT_EQ(row_text(24), padded("", 70) + "0123456789");
    EXPECT_EQ(row_text(25), padded(""));
    EXPECT_EQ(row_attributes(25), attributes("0E", 80)) << "the new row is blank in the current attribute";
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 25);
}

// The library's output-text operation takes CR and LF as moves; print_at,
// which also shows names read from the BBS's files, stores them as
// characters, as the OS/2 build does.
TEST_F(dos_screen, carriage_return_and_line_feed_move_only_the_librarys_own_text) {
    screen::set_text_position(5, 3);
    // LF goes to column 1 of the next row here, so c and d take columns 1 and 2 of row 4; CR then
    // returns to column 1, where X replaces c.
    console::conio_cputs("ab\ncd\rX");
    EXPECT_EQ(row_text(3), padded("    ab"));
    EXPECT_EQ(row_text(4), padded("Xd"));
    EXPECT_EQ(cursor_column(), 2);
    EXPECT_EQ(cursor_row(), 4);

    const std::string controls = "a\nb\rc\x1B\x07\x08\x01";
    screen::print_at(5, 6, screen::white, "%12s", controls.c_str());
    EXPECT_EQ(row_text(6), padded("    " + std::string(12 - controls.size(), ' ') + controls));
    // At two hex digits a cell this is 4 grey cells, 12 white ones for the padded field and 64
    // grey ones.
    EXPECT_EQ(row_attributes(6), attributes("07", 4).substr(0, 8) + attributes("0F", 76).substr(0, 24) +
                                     attributes("07", 64, 64));
    EXPECT_EQ(row_text(7), padded(""));
    EXPECT_EQ(cursor_column(), 17);
    EXPECT_EQ(cursor_row(), 6);
}

TEST_F(dos_screen, colour_number_gives_foreground_and_blink_on_black) {
    struct case_ {
        std::uint8_t value;
        std::uint8_t attribute;
    };
    // The low four bits are the foreground and bit 4 becomes the blink bit 7, while bits 5 to 7
    // are dropped: 23 is 0x17 and gives 0x87, and 0x60 gives 0x00.
    const case_ cases[] = {{7, 0x07}, {12, 0x0C}, {15, 0x0F}, {23, 0x87}, {0x60, 0x00}, {0x70, 0x80}, {0xFF, 0x8F}};
    for (const case_& c : cases) {
        screen::set_text_colour(c.value);
        EXPECT_EQ(console::conio_attribute(), c.attribute) << int{c.value};
        screen::print_at(1, 2, c.value, "A");
        EXPECT_EQ(grid().at(0, 1).attribute, c.attribute) << int{c.value};
    }
}

TEST_F(dos_screen, formatted_text_is_cut_at_79_characters) {
    screen::print_at(1, 5, screen::light_grey, "%s%d", std::string(100, 'a').c_str(), 42);
    EXPECT_EQ(row_text(5), padded(std::string(79, 'a')));
    EXPECT_EQ(row_text(6), padded(""));
    EXPECT_EQ(cursor_column(), 80);
    EXPECT_EQ(cursor_row(), 5);
}

TEST_F(dos_screen, build_letter_is_d) { EXPECT_EQ(screen::build_letter(), 'D'); }

}  // namespace
