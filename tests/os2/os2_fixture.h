// A fresh detached screen for each OS/2 back-end test, the stand-in's shape
// and keyboard queue back at their start, and program end turned into an
// exception that carries the exit code. Rows and columns from 1, as the
// module counts them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console/display.h"
#include "platform/console/vio_kbd.h"
#include "platform/file_services.h"
#include "screen/os2/os2_screen.h"
#include "screen/screen.h"
#include "tests/fixture/run_fixture.h"

namespace os2_testing {

using run_fixture::program_ended;
using run_fixture::throw_program_ended;

// `text` followed by `fill` up to `width` cells.
inline std::string padded(std::string text, std::size_t width = 80, char fill = ' ') {
    text.resize(width, fill);
    return text;
}

// `piece` `count` times: a run of cells in row_attributes' form ("1F" x 6).
inline std::string repeated(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Two hex digits a cell: `count` cells of `first`, then `rest` up to `width`.
inline std::string attributes(const std::string& first, std::size_t count, const std::string& rest = "07",
                              std::size_t width = 80) {
    std::string text;
    for (std::size_t cell = 0; cell < width; ++cell) text += cell < count ? first : rest;
    return text;
}

class os2_test : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::set_end_handler(throw_program_ended);
        open(80, 25);
    }

    // A screen of the given size, every cell `character` in `attribute`, the
    // cursor at (1, 1); the module not started.
    static void open(int columns, int rows, std::uint8_t attribute = 0x07, char character = ' ') {
        console::display_open_detached(columns, rows, attribute);
        grid().fill(console::cell{static_cast<std::uint8_t>(character), attribute});
        console::vio::testing::reset();
        screen::set_text_colour(7);
    }

    static console::cell_grid& grid() { return console::display_grid(); }
    static std::string row_text(int row) { return grid().row_text(row - 1); }
    static std::string row_attributes(int row) { return grid().row_attributes(row - 1); }
    static int grid_cursor_column() { return grid().cursor_column + 1; }
    static int grid_cursor_row() { return grid().cursor_row + 1; }

    // Every row's text and attributes, to compare whole screens.
    static std::string screen_dump() {
        std::string dump;
        for (int row = 1; row <= grid().rows(); ++row) dump += row_text(row) + "|" + row_attributes(row) + "\n";
        return dump;
    }
};

}  // namespace os2_testing
