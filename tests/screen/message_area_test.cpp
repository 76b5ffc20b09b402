// The message area (rows 11 to 23) and the two exits through the screen, on
// the DOS back end.
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/screen_fixture.h"

namespace {

using screen_testing::attributes;
using screen_testing::padded;
using screen_testing::program_ended;

// Sends messages through show_message and checks the rows they land on, the next free row that
// message_row reports, and the cursor and colour left at program end. The fixture sets that row
// back to 11 before each test. A plain message takes the next row, and an area without enough room
// is cleared when the next message arrives, not when it fills up. Calls that end the program run
// inside exit_code_of, because the end handler set by the fixture throws program_ended instead of
// ending the process.
class message_area : public screen_testing::screen_test {
protected:
    // Ends the program through `action` and gives the exit code.
    template <typename Action>
    static int exit_code_of(Action action) {
        try {
            action();
        } catch (const program_ended& ended) {
            return ended.exit_code;
        }
        // Reached when the action returns normally; the -1 also differs from the codes the tests
        // expect, which are 0, 5 and 255.
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // On an empty area message n stands on row n + 10, so a count of 13 fills rows 11 to 23.
    static void show_messages(int count) {
        for (int number = 1; number <= count; ++number)
            screen::show_message(("message " + std::to_string(number)).c_str(), screen::message_show, 0);
    }
};

TEST_F(message_area, messages_go_down_from_row_11_in_light_red) {
    screen::show_message("first", screen::message_show, 0);
    screen::show_message("second", screen::message_show, 0);
    EXPECT_EQ(row_text(11), padded("first"));
    EXPECT_EQ(row_attributes(11), attributes("0C", 5));
    EXPECT_EQ(row_text(12), padded("second"));
    EXPECT_EQ(row_text(13), padded(""));
    EXPECT_EQ(screen::message_row(), 13);
}

TEST_F(message_area, fourteenth_message_clears_columns_1_to_79_and_stands_alone) {
    // Column 80 is outside what clearing may touch, so these bars show where it stops.
    for (int row = 11; row <= 23; ++row) screen::print_at(80, static_cast<std::uint8_t>(row), screen::white, "|");
    show_messages(13);
    EXPECT_EQ(row_text(11), padded("message 1", 79) + "|");
    EXPECT_EQ(row_text(23), padded("message 13", 79) + "|");
    // Row 24 is one past the area: the thirteenth message leaves the others standing, and the
    // clearing waits for the next one.
    EXPECT_EQ(screen::message_row(), 24);

    screen::show_message("message 14", screen::message_show, 0);
    EXPECT_EQ(row_text(11), padded("message 14", 79) + "|");
    for (int row = 12; row <= 23; ++row) {
        EXPECT_EQ(row_text(row), padded("", 79) + "|") << "row " << row;
        // The 79 cleared cells are light grey again, while the bar keeps its white 0F.
        EXPECT_EQ(row_attributes(row), attributes("07", 79, 79) + "0F") << "row " << row;
    }
    EXPECT_EQ(screen::message_row(), 12);
}

TEST_F(message_area, clearing_before_any_message_writes_nothing) {
    // print_at does not move message_row off 11, so the area still counts as empty and the clear
    // call leaves this text alone.
    screen::print_at(1, 11, screen::white, "not a message");
    screen::show_message("ignored", screen::message_clear, 99);
    EXPECT_EQ(row_text(11), padded("not a message"));
    EXPECT_EQ(screen::message_row(), 11);
}

TEST_F(message_area, show_and_end_leaves_the_cursor_two_rows_below_and_ends_with_the_code) {
    EXPECT_EQ(exit_code_of([] { screen::show_message("Cannot go on.", screen::message_show_and_end, 255); }), 255);
    EXPECT_EQ(row_text(11), padded("Cannot go on."));
    EXPECT_EQ(row_attributes(11), attributes("0C", 13));
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 13);
    EXPECT_TRUE(grid().cursor_visible);
    EXPECT_EQ(console::conio_attribute(), 0x07);
}

TEST_F(message_area, open_error_names_the_path_and_leaves_the_cursor_on_the_next_row) {
    EXPECT_EQ(exit_code_of([] { screen::show_message("D:\\BBS\\X.DIR", screen::message_open_error, 5); }), 5);
    EXPECT_EQ(row_text(11), padded("Error opening \"D:\\BBS\\X.DIR\"."));
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 12);
    // Unlike a plain message, an open error does not advance message_row.
    EXPECT_EQ(screen::message_row(), 11);
}

TEST_F(message_area, open_error_with_a_full_area_clears_it_first) {
    show_messages(13);
    EXPECT_EQ(exit_code_of([] { screen::show_message("D:\\BBS\\X.DIR", screen::message_open_error, 5); }), 5);
    EXPECT_EQ(row_text(11), padded("Error opening \"D:\\BBS\\X.DIR\"."));
    for (int row = 12; row <= 23; ++row) EXPECT_EQ(row_text(row), padded("")) << "row " << row;
    EXPECT_EQ(cursor_row(), 12);
}

TEST_F(message_area, a_reason_stands_on_the_row_after_its_message) {
    const char reason[] = "It is in use by another program.";
    screen::show_message("Noted.", screen::message_show, 0, reason);
    EXPECT_EQ(row_text(11), padded("Noted."));
    EXPECT_EQ(row_text(12), padded(reason));
    EXPECT_EQ(row_attributes(12), attributes("0C", 32));
    // The message and its reason each took a row, 11 and 12.
    EXPECT_EQ(screen::message_row(), 13);
    screen::show_message("Next.", screen::message_show, 0, "");
    EXPECT_EQ(screen::message_row(), 14) << "an empty reason takes no row";

    // Next. took row 13, so the error goes to row 14.
    EXPECT_EQ(exit_code_of([&] { screen::show_message("D:\\BBS\\X.DIR", screen::message_open_error, 5, reason); }),
              5);
    EXPECT_EQ(row_text(14), padded("Error opening \"D:\\BBS\\X.DIR\"."));
    EXPECT_EQ(row_text(15), padded(reason));
    EXPECT_EQ(cursor_row(), 16) << "right below the reason";
    EXPECT_EQ(screen::message_row(), 14);
}

TEST_F(message_area, a_message_and_its_reason_are_never_parted_by_the_area_s_end) {
    struct room_case {
        int standing;  // messages in the area before
        std::uint8_t mode;
        int first_row;   // of the message
        int cursor_row;  // after the end
    };
    // The next message belongs on row 11 plus the number standing, and with its reason it needs
    // two rows. After 11 messages that is row 22, with the reason on 23 and a blank row before the
    // cursor at 25. After 12 it would be row 23 with no room for the reason, so the area is
    // cleared and the pair goes to rows 11 and 12. An open error leaves no blank row, hence cursor
    // row 13 and not 14.
    const room_case cases[] = {
        {11, screen::message_show_and_end, 22, 25},  // rows 22 and 23 are free
        {12, screen::message_show_and_end, 11, 14},  // only row 23: cleared first
        {12, screen::message_open_error, 11, 13},
        {13, screen::message_open_error, 11, 13},
    };
    for (const room_case& c : cases) {
        SCOPED_TRACE("after " + std::to_string(c.standing) + " messages, mode " + std::to_string(c.mode));
        // Empties the screen and sets message_row back to 11; otherwise a case would start below
        // the rows of the one before.
        start(80, 25);
        show_messages(c.standing);
        EXPECT_EQ(exit_code_of([&] { screen::show_message("PATH", c.mode, 255, "The disk is full."); }), 255);
        EXPECT_EQ(row_text(c.first_row + 1), padded("The disk is full."));
        EXPECT_EQ(cursor_row(), c.cursor_row);
        // With first_row 11 this loop has no rows to check, and the one below shows that the old
        // messages are gone.
        for (int row = 11; row < c.first_row; ++row)
            EXPECT_EQ(row_text(row), padded("message " + std::to_string(row - 10))) << "row " << row;
        for (int row = c.first_row + 2; row <= 23; ++row) EXPECT_EQ(row_text(row), padded("")) << "row " << row;
    }
}

TEST_F(message_area, a_percent_sign_in_a_message_is_shown_literally) {
    screen::show_message("100%d done", screen::message_show, 0);
    EXPECT_EQ(row_text(11), padded("100%d done"));
}

TEST_F(message_area, quit_at_row_leaves_the_cursor_at_column_1_of_the_row) {
    // Leaves the cursor on row 7 and yellow as the current attribute, so the checks below show
    // that quit_at_row changes both.
    screen::print_at(20, 7, screen::yellow, "statistics");
    EXPECT_EQ(exit_code_of([] { screen::quit_at_row(0, 12); }), 0);
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 12);
    EXPECT_EQ(console::conio_attribute(), 0x07);
}

// What the call before each message draws: 20 z's where the message goes,
// and how often it was called.
int catch_up_calls = 0;
void draw_late_text() {
    ++catch_up_calls;
    screen::print_at(1, 11, screen::light_grey, "%s", std::string(20, 'z').c_str());
}

TEST_F(message_area, the_call_before_a_message_draws_first_until_it_is_taken_away) {
    // The counter outlives a single test, so a repeated run in the same process would otherwise go
    // on from the old count.
    catch_up_calls = 0;
    screen::set_before_message(draw_late_text);
    screen::show_message("short", screen::message_show, 0);
    screen::set_before_message(nullptr);
    EXPECT_EQ(catch_up_calls, 1);
    // The message covers the first 5 z's and leaves 15; in the other order all 20 would show.
    EXPECT_EQ(row_text(11), padded("short" + std::string(15, 'z'))) << "drawn before the message, not after";
    screen::show_message("next", screen::message_show, 0);
    EXPECT_EQ(catch_up_calls, 1);
}

}  // namespace
