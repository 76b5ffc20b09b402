// The OS/2 back end as the program's run uses it: the start-up in the
// attribute found under the cursor, writes that wrap at the row's end and
// stop at the screen's end, refused positions, the cursor that only the exit
// moves, and bytes without control meaning.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/os2/os2_fixture.h"

namespace {

using os2_testing::attributes;
using os2_testing::padded;
using os2_testing::program_ended;
using os2_testing::repeated;
namespace os2 = screen::os2;

// Drives the screen functions and the os2 calls beneath them against the fixture's character grid,
// then reads text, attributes and cursor back from that grid. Tests that write text call
// screen_start first, because it records the old state and blanks the cells that the expectations
// build on. The screen and os2 calls count columns and rows from 1, while the grid's own set and
// cursor fields count from 0. Expected rows are built to the full width, so a comparison also
// catches stray changes in cells that no write should reach.
class os2_screen : public os2_testing::os2_test {};

TEST_F(os2_screen, start_clears_to_the_attribute_under_the_cursor_and_text_keeps_its_own) {
    // The screen is full of 'x' in 0x4E and the one cell under the cursor has 0x1F, so sampling
    // another cell or leaving old text standing would show.
    open(80, 25, 0x4E, 'x');
    grid().set(9, 4, console::cell{'y', 0x1F});  // under the cursor at column 10, row 5
    grid().cursor_column = 9;
    grid().cursor_row = 4;

    screen::screen_start();
    screen::print_at(1, 1, screen::yellow, "VELTRASK");
    screen::print_at(7, 4, screen::light_grey, "%-8s", "AREA");

    // Yellow and light grey belong to their own print_at calls; neither becomes the current
    // attribute.
    EXPECT_EQ(os2::current_attribute(), 0x1F);
    EXPECT_EQ(row_text(1), padded("VELTRASK"));
    EXPECT_EQ(row_attributes(1), attributes("0E", 8, "1F"));
    // %-8s pads AREA to eight cells from column 7, and its four trailing spaces take 07 too: 6 + 8
    // + 66 = 80.
    EXPECT_EQ(row_attributes(4), repeated("1F", 6) + repeated("07", 8) + repeated("1F", 66));
    // No text was printed on these rows, so they show the clear by itself, down to the bottom row.
    for (const int row : {2, 3, 25}) {
        EXPECT_EQ(row_text(row), padded("")) << "row " << row;
        EXPECT_EQ(row_attributes(row), attributes("1F", 80)) << "row " << row;
    }
    // The saved state holds the cursor from before the clear, the grid's 9, 4 counted from 1 as
    // 10, 5, although the live cursor has moved to 1, 1.
    const os2::screen_state& state = os2::saved_screen_state();
    EXPECT_EQ(state.attribute, 0x1F);
    EXPECT_EQ(state.cursor_column, 10);
    EXPECT_EQ(state.cursor_row, 5);
    EXPECT_EQ(state.columns, 80);
    EXPECT_EQ(state.rows, 25);
    EXPECT_EQ(grid_cursor_column(), 1);
    EXPECT_EQ(grid_cursor_row(), 1);
}

// Rows 26 to 50 would keep their 'x' if the clear assumed 25 rows instead of asking for the mode.
TEST_F(os2_screen, start_blanks_every_row_of_a_50_row_screen) {
    open(80, 50, 0x07, 'x');
    screen::screen_start();
    EXPECT_EQ(os2::saved_screen_state().rows, 50);
    for (int row = 1; row <= 50; ++row) EXPECT_EQ(row_text(row), padded("")) << "row " << row;
}

TEST_F(os2_screen, text_wraps_to_the_next_row_and_is_cut_at_the_last_cell_without_scrolling) {
    screen::screen_start();
    screen::print_at(1, 1, screen::white, "top");
    // Six of the ten characters fit in columns 75 to 80; the other four continue at column 1 of
    // row 4.
    screen::print_at(75, 3, screen::yellow, "0123456789");
    // Three cells remain from column 78, so ABC is shown and DEFG is dropped.
    screen::print_at(78, 25, screen::light_red, "ABCDEFG");

    // Had the overflow at the bottom scrolled the screen, "top" would have left row 1.
    EXPECT_EQ(row_text(1), padded("top"));
    EXPECT_EQ(row_text(3), padded("", 74) + "012345");
    EXPECT_EQ(row_text(4), padded("6789"));
    EXPECT_EQ(row_attributes(4), attributes("0E", 4));
    EXPECT_EQ(row_text(25), padded("", 77) + "ABC");
    EXPECT_EQ(row_attributes(25), repeated("07", 77) + repeated("0C", 3));
}

// Uncut, 600 characters would fill seven rows and 40 cells of the eighth, so the 31 on row 7 pin
// the limit exactly.
TEST_F(os2_screen, formatted_text_is_cut_at_511_characters) {
    screen::screen_start();
    const std::string long_text(600, 'x');
    screen::print_at(1, 1, screen::light_grey, "%s", long_text.c_str());
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(row_text(row), padded("", 80, 'x')) << "row " << row;
    EXPECT_EQ(row_text(7), padded(std::string(31, 'x')));  // 511 = 6 x 80 + 31
}

TEST_F(os2_screen, writes_at_a_position_off_the_screen_show_nothing) {
    screen::screen_start();
    const std::string before = screen_dump();
    // The bad positions sit just outside the 80 by 25 screen (0, 81, 26) or far beyond it. A
    // rectangle starting at column 0 must be refused whole, not clipped to columns 1 to 80, and
    // one with its edges crossed, such as columns 10 to 9, must draw nothing.
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"print_at column 0", [] { screen::print_at(0, 5, screen::white, "X"); }},
        {"print_at row 0", [] { screen::print_at(5, 0, screen::white, "X"); }},
        {"print_at column 81", [] { screen::print_at(81, 5, screen::white, "X"); }},
        {"print_at row 26", [] { screen::print_at(5, 26, screen::white, "X"); }},
        {"print_at 255, 255", [] { screen::print_at(255, 255, screen::white, "X"); }},
        {"fill_cells from column 0", [] { os2::fill_cells(0, 1, 80, 25, 0x4F); }},
        {"paint_cells from column 0", [] { os2::paint_cells(0, 1, 80, 25, 0x4F); }},
        {"fill_chars from column 0", [] { os2::fill_chars(0, 1, 80, 25, '#'); }},
        {"fill_cells right of left", [] { os2::fill_cells(10, 1, 9, 25, 0x4F); }},
        {"fill_cells top below bottom", [] { os2::fill_cells(1, 10, 80, 9, 0x4F); }},
        {"write_text row 0", [] { os2::write_text(1, 0, "X"); }},
        {"put_char_attr column 0", [] { os2::put_char_attr(0, 1, 0x4F, 'X'); }},
        {"set_cell_attr row 0", [] { os2::set_cell_attr(1, 0, 0x4F); }},
        {"draw_horizontal from column 0", [] { os2::draw_horizontal(0, 80, 1, 0x4F, '-'); }},
    };
    // The snapshot is never renewed, so a case that leaks a write also fails the cases after it;
    // the first name reported is the culprit.
    for (const auto& c : cases) {
        c.write();
        EXPECT_EQ(screen_dump(), before) << c.name;
    }
}

TEST_F(os2_screen, the_cursor_stays_at_1_1_until_quit_at_row_moves_it) {
    screen::screen_start();
    // The shape is read after start-up, to be compared with the one left at the exit.
    std::uint8_t start_first = 0, start_last = 0;
    os2::get_cursor_shape(&start_first, &start_last);

    screen::print_at(1, 1, screen::yellow, "banner");
    screen::print_at(30, 7, screen::light_grey, "Files processed: %7li", 12L);
    screen::show_message("a note", screen::message_show, 0);
    EXPECT_EQ(os2::cursor_column(), 1);
    EXPECT_EQ(os2::cursor_row(), 1);

    // White differs from light grey, so the attribute checked after the exit must have been set by
    // quit_at_row itself.
    screen::set_text_colour(screen::white);
    try {
        // The fixture turns the program's end into a program_ended exception, which lets the test
        // look at the screen afterwards; 0 is the exit code and 12 the row.
        screen::quit_at_row(0, 12);
        FAIL() << "quit_at_row returned";
    } catch (const program_ended& ended) {
        EXPECT_EQ(ended.exit_code, 0);
    }
    EXPECT_EQ(os2::cursor_column(), 1);
    EXPECT_EQ(os2::cursor_row(), 12);
    EXPECT_EQ(os2::current_attribute(), screen::light_grey);
    std::uint8_t end_first = 0, end_last = 0;
    os2::get_cursor_shape(&end_first, &end_last);
    EXPECT_EQ(end_first, start_first);
    EXPECT_EQ(end_last, start_last);
    EXPECT_TRUE(grid().cursor_visible);
}

// All five characters take a cell each on row 3. If the line feed were obeyed, C would land on row
// 4, which must stay blank.
TEST_F(os2_screen, carriage_return_and_line_feed_show_as_characters) {
    screen::screen_start();
    screen::print_at(1, 3, screen::white, "A\rB\nC");
    EXPECT_EQ(row_text(3), padded("A\rB\nC"));
    EXPECT_EQ(row_text(4), padded(""));
    EXPECT_EQ(os2::cursor_column(), 1);
    EXPECT_EQ(os2::cursor_row(), 1);
}

TEST_F(os2_screen, build_letter_is_O) { EXPECT_EQ(screen::build_letter(), 'O'); }

}  // namespace
