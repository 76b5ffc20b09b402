// The terminal renderer, read back through libvterm: characters, colours,
// the cells a later frame sends, the cursor and the final restore.
#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/console/cell_grid.h"
#include "tests/console/vterm_screen.h"

namespace {

using console::cell;
using console::cell_grid;
using console::terminal_renderer;
using testing_support::vterm_screen;

constexpr int columns = 80;
constexpr int rows = 25;

// Every cell of the terminal as the grid has it (0x00 shows as a blank).
void expect_same_screen(const vterm_screen& terminal, const cell_grid& grid) {
    // Going row by row lets a mismatch name its row. Text is compared as code page 437 bytes,
    // attributes as two hex digits a cell.
    for (int row = 0; row < grid.rows(); ++row) {
        std::string text = grid.row_text(row);
        for (char& byte : text)
            if (byte == '\0') byte = ' ';
        EXPECT_EQ(terminal.row_text(row), text) << "row " << row;
        EXPECT_EQ(terminal.row_attributes(row), grid.row_attributes(row)) << "row " << row;
    }
}

// Every byte value in turn from the top-left corner, one per cell.
void put_all_bytes(cell_grid& grid, std::uint8_t attribute) {
    // On 80 columns the values take three full rows and 16 cells of the next: byte 255 lands at
    // column 15, row 3. The grid needs at least 256 cells.
    for (int byte = 0; byte < 256; ++byte)
        grid.set(byte % grid.columns(), byte / grid.columns(), cell{static_cast<std::uint8_t>(byte), attribute});
}

TEST(terminal_renderer, every_code_page_437_byte_arrives_as_its_glyph_and_never_as_a_control) {
    cell_grid grid(columns, rows);
    put_all_bytes(grid, 0x07);
    // The tests with descriptor -1 take the frame from frame_bytes and feed it to the terminal
    // themselves; true asks for UTF-8 glyphs.
    terminal_renderer renderer(-1, true);
    const std::string bytes = renderer.frame_bytes(grid);

    for (const char byte : bytes) {
        // Plain char may be signed, and then the UTF-8 bytes from 0x80 up would compare as
        // negative and fail the range test.
        const auto value = static_cast<unsigned char>(byte);
        // ESC has to pass because it opens the control sequences. A grid byte 0x1B sent raw would
        // slip through here, but the screen comparison below would miss its arrow glyph.
        EXPECT_TRUE(value >= 0x20 || value == 0x1B) << "control byte " << int{value} << " sent";
        EXPECT_NE(value, 0x7F);
    }
    vterm_screen terminal(columns, rows);
    terminal.feed(bytes);
    expect_same_screen(terminal, grid);
}

TEST(terminal_renderer, code_page_437_table_and_its_two_encodings) {
    struct case_ {
        std::uint8_t byte;
        char32_t code_point;
        const char* utf8;
        const char* raw;
    };
    // In the raw column, bytes from 0x80 up pass unchanged, while 0x7F and the sampled codes from
    // 0x01 to 0x1F become "?", since a terminal would act on them. 0x00 is a blank either way.
    const case_ cases[] = {
        {0x00, U' ', " ", " "},
        {0x01, U'\u263A', "\u263A", "?"},
        {0x0D, U'\u266A', "\u266A", "?"},
        {0x1B, U'\u2190', "\u2190", "?"},
        {0x41, U'A', "A", "A"},
        {0x7F, U'\u2302', "\u2302", "?"},
        {0x80, U'\u00C7', "\u00C7", "\x80"},
        {0x9E, U'\u20A7', "\u20A7", "\x9E"},
        {0xB0, U'\u2591', "\u2591", "\xB0"},
        {0xE1, U'\u00DF', "\u00DF", "\xE1"},
        {0xF9, U'\u2219', "\u2219", "\xF9"},
        {0xFF, U'\u00A0', "\u00A0", "\xFF"},
    };
    for (const case_& c : cases) {
        EXPECT_EQ(console::cp437_code_point(c.byte), c.code_point) << int{c.byte};
        // append_cp437 adds to the end of its string, so each case needs fresh ones.
        std::string utf8, raw;
        console::append_cp437(utf8, c.byte, true);
        console::append_cp437(raw, c.byte, false);
        EXPECT_EQ(utf8, c.utf8) << int{c.byte};
        EXPECT_EQ(raw, c.raw) << int{c.byte};
    }
}

TEST(terminal_renderer, every_attribute_arrives_as_its_colours_and_blink) {
    cell_grid grid(columns, rows);
    // Bit 7 is blink, so the values from 0x80 up go through the same 128 colour pairs again,
    // blinking. One letter everywhere leaves the attribute as the only difference between cells.
    for (int attribute = 0; attribute < 256; ++attribute)
        grid.set(attribute % columns, attribute / columns, cell{'X', static_cast<std::uint8_t>(attribute)});
    terminal_renderer renderer(-1, true);
    vterm_screen terminal(columns, rows);
    terminal.feed(renderer.frame_bytes(grid));
    expect_same_screen(terminal, grid);
}

TEST(terminal_renderer, attribute_becomes_sgr_in_ansi_colour_order) {
    struct case_ {
        std::uint8_t attribute;
        const char* sgr;
    };
    // PC colours have blue in bit 0 and red in bit 2, ANSI the reverse. For 0x63, foreground 3
    // (binary 011) becomes 6, hence 36, and background 6 (110) becomes 3, hence 43. For 0x1E,
    // foreground 14 is bright 6, hence 93.
    const case_ cases[] = {
        {0x07, "\x1b[0;37;40m"},    // light grey on black
        {0x0C, "\x1b[0;91;40m"},    // light red: CGA red 4 is ANSI 1, bright as 90-97
        {0x1E, "\x1b[0;93;44m"},    // yellow on blue
        {0x63, "\x1b[0;36;43m"},    // cyan on brown
        {0x87, "\x1b[0;37;40;5m"},  // blinking light grey
    };
    for (const case_& c : cases) {
        cell_grid grid(1, 1);
        grid.set(0, 0, cell{'A', c.attribute});
        terminal_renderer renderer(-1, false);
        // The letter must follow its colour sequence directly. The leading 0 resets earlier
        // attributes, so blink cannot carry over from another cell.
        EXPECT_NE(renderer.frame_bytes(grid).find(std::string(c.sgr) + "A"), std::string::npos) << int{c.attribute};
    }
}

TEST(terminal_renderer, later_frames_send_only_what_changed) {
    cell_grid grid(columns, rows);
    put_all_bytes(grid, 0x1E);
    terminal_renderer renderer(-1, true);
    vterm_screen terminal(columns, rows);
    const std::string first = renderer.frame_bytes(grid);
    // rfind with position 0 matches only at the very start, which makes this a prefix test.
    EXPECT_EQ(first.rfind("\x1b[?7l\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "autowrap off and clear first";
    terminal.feed(first);

    // The renderer remembers what it has returned, so a frame not fed to the terminal is lost to
    // it: later frames hold only the differences.
    EXPECT_EQ(renderer.frame_bytes(grid), "") << "nothing changed";
    grid.touch();
    EXPECT_EQ(renderer.frame_bytes(grid), "") << "nothing really changed";

    grid.set(40, 12, cell{'Q', 0x0C});
    const std::string second = renderer.frame_bytes(grid);
    // The bound leaves room for a cursor move, a colour sequence, the letter and the cursor's
    // return, far less than resending 2,000 cells.
    EXPECT_LT(second.size(), 48u) << second;
    EXPECT_EQ(second.find("\x1b[2J"), std::string::npos);
    terminal.feed(second);
    expect_same_screen(terminal, grid);

    // The cursor fields are plain members, so touch() follows the assignment to announce the
    // change. Grid positions count from 0 and the sequence from 1, row first: column 5 of row 0 is
    // sent as 1;6.
    grid.cursor_column = 5;
    grid.touch();
    const std::string cursor_only = renderer.frame_bytes(grid);
    EXPECT_EQ(cursor_only, "\x1b[1;6H\x1b[?25h");
}

TEST(terminal_renderer, writing_the_last_cell_never_scrolls_the_terminal) {
    cell_grid grid(columns, rows);
    // Each row has its own letter, 'A' to 'Y', so a scroll by even one row would show in the
    // comparison as well as in the scroll count.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            grid.set(column, row, cell{static_cast<std::uint8_t>('A' + row), 0x07});
    terminal_renderer renderer(-1, true);
    vterm_screen terminal(columns, rows);
    terminal.feed(renderer.frame_bytes(grid));
    // This is the bottom-right cell, where a terminal with autowrap on could scroll at the next
    // character. The change at the row's start makes the frame write elsewhere on that row too.
    grid.set(columns - 1, rows - 1, cell{'!', 0x0F});
    grid.set(0, rows - 1, cell{'?', 0x0F});
    terminal.feed(renderer.frame_bytes(grid));

    EXPECT_EQ(terminal.scrolled_rows(), 0);
    expect_same_screen(terminal, grid);
}

TEST(terminal_renderer, each_frame_leaves_the_cursor_where_the_grid_has_it) {
    cell_grid grid(columns, rows);
    terminal_renderer renderer(-1, true);
    vterm_screen terminal(columns, rows);

    grid.cursor_column = 10;
    grid.cursor_row = 5;
    terminal.feed(renderer.frame_bytes(grid));
    EXPECT_EQ(terminal.cursor_column(), 10);
    EXPECT_EQ(terminal.cursor_row(), 5);
    EXPECT_TRUE(terminal.cursor_visible());

    // Drawing at (3, 3) pulls the terminal's cursor away from (10, 5). The frame must bring it
    // back even though it is now hidden.
    grid.set(3, 3, cell{'x', 0x07});
    grid.cursor_visible = false;
    terminal.feed(renderer.frame_bytes(grid));
    EXPECT_EQ(terminal.cursor_column(), 10);
    EXPECT_EQ(terminal.cursor_row(), 5);
    EXPECT_FALSE(terminal.cursor_visible());
}

TEST(terminal_renderer, final_frame_restores_the_terminal_and_leaves_the_cursor) {
    cell_grid grid(columns, rows);
    terminal_renderer renderer(-1, true);
    vterm_screen terminal(columns, rows);
    // With a first frame already sent, the final one has only the later changes to add before it
    // restores the terminal.
    terminal.feed(renderer.frame_bytes(grid));

    grid.set(0, 11, cell{'E', 0x0C});
    grid.cursor_column = 0;
    grid.cursor_row = 12;
    // Hidden in the grid on purpose: the restore must show the cursor regardless.
    grid.cursor_visible = false;
    const std::string final_frame = renderer.final_bytes(grid);
    const std::string restore = "\x1b[?7h\x1b[0m\x1b[?25h";
    // Stops the test on a short frame, where the subtraction below would wrap round and substr
    // would throw.
    ASSERT_GE(final_frame.size(), restore.size());
    EXPECT_EQ(final_frame.substr(final_frame.size() - restore.size()), restore);
    terminal.feed(final_frame);
    expect_same_screen(terminal, grid);
    EXPECT_EQ(terminal.cursor_row(), 12);
    EXPECT_EQ(terminal.cursor_column(), 0);
    EXPECT_TRUE(terminal.cursor_visible());

    // Autowrap is back on, so drawing again starts with a full frame.
    EXPECT_EQ(renderer.frame_bytes(grid).rfind("\x1b[?7l", 0), 0u);
}

TEST(terminal_renderer, render_writes_the_frame_to_its_descriptor) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    cell_grid grid(20, 4);
    grid.set(0, 0, cell{0xF9, 0x0E});
    grid.set(19, 3, cell{0x0D, 0x0F});
    // The whole frame is written before anything reads the pipe, so it must fit in the pipe's
    // buffer; a small grid keeps it short.
    terminal_renderer renderer(pipe_ends[1], true);
    renderer.finish(grid);
    // Without closing the write end, the read loop below would never see end of file and would
    // wait forever.
    close(pipe_ends[1]);

    std::string sent;
    char buffer[4096];
    // A read may return only part of the frame, so the pieces are joined until end of file or an
    // error.
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) sent.append(buffer, static_cast<std::size_t>(got));
    close(pipe_ends[0]);
    EXPECT_NE(sent.find("\u2219"), std::string::npos);
    EXPECT_NE(sent.find("\u266A"), std::string::npos);
    vterm_screen terminal(20, 4);
    terminal.feed(sent);
    expect_same_screen(terminal, grid);
}

TEST(terminal_renderer, plain_text_keeps_the_rows_from_first_to_last_non_blank) {
    cell_grid grid(10, 7);
    EXPECT_EQ(console::grid_plain_text(grid, true), "");

    grid.set(0, 1, cell{'A', 0x0E});
    grid.set(1, 1, cell{'B', 0x0C});
    grid.set(3, 3, cell{0xF9, 0x07});
    grid.set(4, 3, cell{0x00, 0x07});  // a blank like the spaces after it
    // Blank row 0 and rows 4 to 6 are dropped, but row 2 stays as an empty line because it lies
    // between text. Leading spaces are kept and trailing blanks cut.
    EXPECT_EQ(console::grid_plain_text(grid, true), "AB\n\n   \u2219\n");
    EXPECT_EQ(console::grid_plain_text(grid, false), "AB\n\n   \xF9\n");
}

}  // namespace
