// The Win32 console layer: how a grid cell becomes a console cell, the
// renderer on a console screen buffer of its own (read back cell by cell
// with ReadConsoleOutputW), and console key events as Vio/Kbd keystrokes.
// Under wine a process has a console only on a terminal, so CTest runs this
// program in one (script).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/console/cell_grid.h"
#include "platform/console/win32_console_keyboard.h"
#include "platform/console/win32_console_renderer.h"

namespace {

using console::cell;
using console::cell_grid;

// Checks the console layer in three steps: the conversion of single cells, the renderer drawing
// grids into a real screen buffer, and the translation of key records. The renderer tests rely on
// the first step, since they compute the expected console cells with console_cell_of itself. Each
// of them gets its own buffer from SetUp, hands it to a renderer together with an origin, and
// reads cells and cursor back through the console API.
TEST(win32_console_cell, every_attribute_is_the_console_attribute_and_glyphs_are_unicode) {
    for (int attribute = 0; attribute < 256; ++attribute)
        EXPECT_EQ(console::console_cell_of(cell{'A', static_cast<std::uint8_t>(attribute)}).Attributes, attribute);
    // PC blue is bit 0 and red bit 2, as in the console's own order.
    EXPECT_EQ(console::console_cell_of(cell{'A', 0x1C}).Attributes, FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_BLUE);
    // Control codes are shown as glyphs here, not acted on: 0x0D becomes U+266A, while 0x00
    // becomes an ordinary blank.
    const struct {
        std::uint8_t byte;
        WCHAR shown;
    } glyphs[] = {{0x00, L' '}, {0x0D, 0x266A}, {0x41, L'A'}, {0xB3, 0x2502}, {0xF9, 0x2219}, {0xFF, 0x00A0}};
    for (const auto& glyph : glyphs)
        EXPECT_EQ(console::console_cell_of(cell{glyph.byte, 7}).Char.UnicodeChar, glyph.shown) << int{glyph.byte};
}

class win32_console_renderer_test : public ::testing::Test {
protected:
    void SetUp() override {
        // Both access rights are needed, as the tests read cells back and also write one behind
        // the renderer's back.
        buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        // A fatal failure here makes the framework skip the test body, so no test draws on an
        // invalid handle.
        ASSERT_NE(buffer_, INVALID_HANDLE_VALUE) << "no console: run this program on a terminal";
        // Large enough for the grids below at their origins: 10 by 4 cells at (5, 2) end at column
        // 14 of row 5, and the 20 by 6 grids start at (0, 0).
        COORD size{40, 12};
        SetConsoleScreenBufferSize(buffer_, size);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there is no handle to close.
        if (buffer_ != INVALID_HANDLE_VALUE) CloseHandle(buffer_);
    }

    CHAR_INFO console_cell(int column, int row) const {
        CHAR_INFO read{};
        // The edges of a SMALL_RECT are inclusive, so equal left and right, top and bottom, mean
        // one cell.
        SMALL_RECT region{static_cast<SHORT>(column), static_cast<SHORT>(row), static_cast<SHORT>(column),
                          static_cast<SHORT>(row)};
        ReadConsoleOutputW(buffer_, &read, COORD{1, 1}, COORD{0, 0}, &region);
        return read;
    }
    // Changes the buffer without the renderer's knowledge, so a later read tells whether the
    // renderer wrote that cell again.
    void write_console_cell(int column, int row, WCHAR character, WORD attribute) const {
        CHAR_INFO written{};
        written.Char.UnicodeChar = character;
        written.Attributes = attribute;
        SMALL_RECT region{static_cast<SHORT>(column), static_cast<SHORT>(row), static_cast<SHORT>(column),
                          static_cast<SHORT>(row)};
        WriteConsoleOutputW(buffer_, &written, COORD{1, 1}, COORD{0, 0}, &region);
    }
    // The grid's cells at (origin_column + column, origin_row + row).
    void expect_console_shows(const cell_grid& grid, int origin_column, int origin_row) const {
        for (int row = 0; row < grid.rows(); ++row)
            for (int column = 0; column < grid.columns(); ++column) {
                // The grid counts from its own corner and the console from the buffer's, hence the
                // origin is added on one side only.
                const CHAR_INFO expected = console::console_cell_of(grid.at(column, row));
                const CHAR_INFO shown = console_cell(origin_column + column, origin_row + row);
                EXPECT_EQ(shown.Char.UnicodeChar, expected.Char.UnicodeChar) << column << ", " << row;
                EXPECT_EQ(shown.Attributes, expected.Attributes) << column << ", " << row;
            }
    }
    CONSOLE_CURSOR_INFO cursor_info() const {
        CONSOLE_CURSOR_INFO info{};
        GetConsoleCursorInfo(buffer_, &info);
        return info;
    }
    COORD cursor_position() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(buffer_, &info);
        return info.dwCursorPosition;
    }

    HANDLE buffer_ = INVALID_HANDLE_VALUE;
};

TEST_F(win32_console_renderer_test, the_first_frame_draws_every_cell_from_the_origin_with_the_cursor) {
    cell_grid grid(10, 4, 0x1F);
    grid.set(0, 0, cell{0xC9, 0x1E});
    grid.set(9, 3, cell{0xF9, 0x8C});
    grid.cursor_column = 3;
    grid.cursor_row = 2;
    grid.cursor_visible = false;
    console::win32_console_renderer renderer(buffer_, COORD{5, 2});

    EXPECT_TRUE(renderer.render(grid));

    expect_console_shows(grid, 5, 2);
    // The origin is added to the cursor as well: 5 + 3 and 2 + 2.
    EXPECT_EQ(cursor_position().X, 8);
    EXPECT_EQ(cursor_position().Y, 4);
    EXPECT_FALSE(cursor_info().bVisible);
    // The result tells whether anything was written, and the first call has already brought the
    // buffer up to date with the grid.
    EXPECT_FALSE(renderer.render(grid)) << "nothing changed, nothing to write";
}

// Cells outside the rectangle of the changes are not written again: a cell
// that someone else changed there stays as they left it.
TEST_F(win32_console_renderer_test, later_frames_write_only_the_rectangle_that_changed) {
    cell_grid grid(20, 6);
    console::win32_console_renderer renderer(buffer_, COORD{0, 0});
    renderer.render(grid);
    // The grid still has a blank at this place, so a renderer that wrote the full frame again
    // would wipe out the mark.
    write_console_cell(0, 5, L'#', 0x4F);

    // The two changes span columns 7 to 12 and rows 1 to 3, which leaves the mark at (0, 5)
    // outside.
    grid.set(7, 1, cell{'x', 0x0A});
    grid.set(12, 3, cell{'y', 0x0B});
    grid.cursor_column = 12;
    grid.cursor_row = 3;
    EXPECT_TRUE(renderer.render(grid));

    EXPECT_EQ(console_cell(7, 1).Char.UnicodeChar, L'x');
    EXPECT_EQ(console_cell(7, 1).Attributes, 0x0A);
    EXPECT_EQ(console_cell(12, 3).Char.UnicodeChar, L'y');
    EXPECT_EQ(console_cell(0, 5).Char.UnicodeChar, L'#');
    EXPECT_EQ(console_cell(0, 5).Attributes, 0x4F);
    EXPECT_EQ(cursor_position().X, 12);
    EXPECT_EQ(cursor_position().Y, 3);
}

TEST_F(win32_console_renderer_test, the_final_frame_shows_the_cursor_again_where_the_grid_has_it) {
    // Set before the renderer is made, so the 40 can be looked for at the end: hiding the cursor
    // and showing it again must keep its size.
    CONSOLE_CURSOR_INFO first{40, TRUE};
    SetConsoleCursorInfo(buffer_, &first);
    cell_grid grid(20, 6);
    console::win32_console_renderer renderer(buffer_, COORD{0, 0});
    grid.cursor_visible = false;
    renderer.render(grid);
    EXPECT_FALSE(cursor_info().bVisible);

    // These changes are not rendered first, so finish has to draw them itself. The grid's
    // cursor_visible is still false, yet the cursor must be visible afterwards.
    grid.set(0, 0, cell{'Z', 0x0E});
    grid.cursor_column = 0;
    grid.cursor_row = 5;
    renderer.finish(grid);

    EXPECT_EQ(console_cell(0, 0).Char.UnicodeChar, L'Z');
    EXPECT_TRUE(cursor_info().bVisible);
    EXPECT_EQ(cursor_info().dwSize, 40u);
    EXPECT_EQ(cursor_position().Y, 5);
    EXPECT_FALSE(renderer.drawn());
}

KEY_EVENT_RECORD key_event(bool down, WORD virtual_key, WORD scan, WCHAR character, DWORD state = 0) {
    // The record starts zeroed, so fields not set below have a known value.
    KEY_EVENT_RECORD event{};
    event.bKeyDown = down ? TRUE : FALSE;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = virtual_key;
    event.wVirtualScanCode = scan;
    event.uChar.UnicodeChar = character;
    event.dwControlKeyState = state;
    return event;
}

TEST(win32_console_keys, key_events_become_the_keystrokes_of_a_pc_keyboard) {
    // Where key is false no keystroke may result, and the last two fields are not compared. Shift
    // and Ctrl alone carry a scan code and no character, just as F1 does, so those two facts
    // cannot decide whether there is a keystroke. Keypad Up and grey Up share virtual key and scan
    // code 0x48; ENHANCED_KEY alone turns the character from 0x00 into 0xE0. The e acute arrives
    // without a virtual key or scan code and still counts, with U+00E9 becoming 0x82.
    const struct {
        const char* name;
        KEY_EVENT_RECORD event;
        bool key;
        std::uint8_t character;
        std::uint8_t scan;
    } cases[] = {
        {"a", key_event(true, 'A', 0x1E, L'a'), true, 'a', 0x1E},
        {"Enter", key_event(true, VK_RETURN, 0x1C, L'\r'), true, 0x0D, 0x1C},
        {"Esc", key_event(true, VK_ESCAPE, 0x01, 0x1B), true, 0x1B, 0x01},
        {"Ctrl+C", key_event(true, 'C', 0x2E, 0x03, LEFT_CTRL_PRESSED), true, 0x03, 0x2E},
        {"e acute", key_event(true, 0, 0, 0x00E9), true, 0x82, 0x00},
        {"F1", key_event(true, VK_F1, 0x3B, 0), true, 0x00, 0x3B},
        {"keypad Up", key_event(true, VK_UP, 0x48, 0), true, 0x00, 0x48},
        {"grey Up", key_event(true, VK_UP, 0x48, 0, ENHANCED_KEY), true, 0xE0, 0x48},
        {"grey Delete", key_event(true, VK_DELETE, 0x53, 0, ENHANCED_KEY), true, 0xE0, 0x53},
        {"a released", key_event(false, 'A', 0x1E, L'a'), false, 0, 0},
        {"Shift alone", key_event(true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED), false, 0, 0},
        {"Ctrl alone", key_event(true, VK_CONTROL, 0x1D, 0, LEFT_CTRL_PRESSED), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console::vio::key_info key{};
        // Fatal on purpose of order: after a wrong answer here the contents of key would say
        // nothing, so the fields are not looked at.
        ASSERT_EQ(console::key_of_console_event(c.event, &key), c.key);
        if (!c.key) continue;
        EXPECT_EQ(key.character, c.character);
        EXPECT_EQ(key.scan, c.scan);
        EXPECT_EQ(key.status, console::vio::key_complete);
    }
}

}  // namespace
