/*
 * Replays the terminal bytes of a run on an emulated screen and writes expected rows in the form
 * that screen reports, so that tests can compare rows as plain strings.
 */
#include "tests/e2e/terminal_screen.h"

#include <cstdio>

namespace e2e {

std::unique_ptr<vterm_screen> screen_after(const pty_result& result, int columns, int rows) {
    auto screen = std::make_unique<vterm_screen>(columns, rows);
    screen->feed(result.terminal);
    return screen;
}

// Longer text is cut at the width, shorter text filled up with blanks.
std::string row_text(std::string_view text, int columns) {
    std::string row(text.substr(0, static_cast<std::size_t>(columns)));
    row.resize(static_cast<std::size_t>(columns), ' ');
    return row;
}

// Two hex digits for each column: length 2, attribute 0x0E and 4 columns give "0E0E0707".
std::string row_attributes(std::size_t length, std::uint8_t attribute, int columns) {
    std::string row;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", attribute);
    for (int column = 0; column < columns; ++column) row += static_cast<std::size_t>(column) < length ? hex : "07";
    return row;
}

std::string screen_dump(const vterm_screen& screen) {
    std::string dump;
    for (int row = 0; row < screen.rows(); ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d |", row);
        dump += number + screen.row_text(row) + "|\n";
    }
    dump += "cursor at row " + std::to_string(screen.cursor_row()) + ", column " +
            std::to_string(screen.cursor_column()) + "\n";
    return dump;
}

// Searches row by row from the top, so text that wraps onto the next row is not found.
int row_containing(const vterm_screen& screen, std::string_view text) {
    for (int row = 0; row < screen.rows(); ++row)
        if (screen.row_text(row).find(text) != std::string::npos) return row;
    return -1;
}

}  // namespace e2e
