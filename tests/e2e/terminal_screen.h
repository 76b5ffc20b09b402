// The terminal a program ran on, read back through libvterm, and the rows
// that tests expect of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tests/console/vterm_screen.h"
#include "tests/e2e/pty_run.h"

namespace e2e {

using testing_support::vterm_screen;

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// A terminal of the run's size fed with everything the run sent to it.
std::unique_ptr<vterm_screen> screen_after(const pty_result& result, int columns = screen_columns,
                                           int rows = screen_rows);

// A row as row_text gives it: the text, then blanks to the last column.
std::string row_text(std::string_view text, int columns = screen_columns);

// A row as row_attributes gives it: `length` cells in `attribute`, the rest
// blanks in light grey (07).
std::string row_attributes(std::size_t length, std::uint8_t attribute, int columns = screen_columns);

// Every row with its number, to show the screen in a failed check.
std::string screen_dump(const vterm_screen& screen);

// The first row (0-based) whose text contains `text`, or -1.
int row_containing(const vterm_screen& screen, std::string_view text);

}  // namespace e2e
