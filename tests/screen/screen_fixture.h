// A fresh detached screen for each test, the DOS back end started on it, and
// program end turned into an exception that carries the exit code.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console/conio.h"
#include "platform/console/display.h"
#include "platform/file_services.h"
#include "screen/screen.h"
#include "tests/fixture/run_fixture.h"

namespace screen_testing {

using run_fixture::program_ended;
using run_fixture::throw_program_ended;

// `text` followed by blanks up to `width` cells.
inline std::string padded(std::string text, std::size_t width = 80) {
    text.resize(width, ' ');
    return text;
}

// Two hex digits a cell: `count` cells of `attribute`, then light grey up to `width`.
inline std::string attributes(const std::string& attribute, std::size_t count, std::size_t width = 80) {
    std::string text;
    for (std::size_t cell = 0; cell < width; ++cell) text += cell < count ? attribute : "07";
    return text;
}

class screen_test : public ::testing::Test {
protected:
    void SetUp() override { start(80, 25); }

    void start(int columns, int rows, std::uint8_t attribute = 0x07) {
        console::display_open_detached(columns, rows, attribute);
        console::conio_reset();
        screen::reset_message_row();
        platform::testing::set_end_handler(throw_program_ended);
        screen::screen_start();
    }

    static console::cell_grid& grid() { return console::display_grid(); }
    // Rows and columns as the screen counts them, from 1.
    static std::string row_text(int row) { return grid().row_text(row - 1); }
    static std::string row_attributes(int row) { return grid().row_attributes(row - 1); }
    static int cursor_column() { return grid().cursor_column + 1; }
    static int cursor_row() { return grid().cursor_row + 1; }
};

}  // namespace screen_testing
