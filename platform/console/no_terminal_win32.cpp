// A stand-in display for the Windows build until the console layer draws on
// the Win32 console: display.h and terminal_keyboard.h with no terminal at
// all. The grid is 80 x 25, nothing is drawn while the program runs, and at
// program end the final screen's non-blank rows go to standard error as
// plain text (the code page 437 bytes as they are), as on a POSIX host
// without a terminal. Keys never come, so a wait for one ends at once.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/console/display.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/file_services.h"

namespace console {

namespace {

constexpr int default_columns = 80;
constexpr int default_rows = 25;

struct display_state {
    std::unique_ptr<cell_grid> grid;
    bool attached = false;  // made by display_open: shows itself at program end
    bool closed = false;
    bool end_actions_registered = false;
};
display_state the_display;

// The rows from the first to the last with a non-blank character, each
// without its trailing blanks.
std::string final_rows(const cell_grid& grid) {
    std::string text;
    std::string pending_blank_rows;
    for (int row = 0; row < grid.rows(); ++row) {
        std::string line;
        for (int column = 0; column < grid.columns(); ++column) {
            const auto character = static_cast<char>(grid.at(column, row).character);
            line += character == '\0' ? ' ' : character;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) {
            if (!text.empty()) pending_blank_rows += '\n';
            continue;
        }
        text += pending_blank_rows + line + '\n';
        pending_blank_rows.clear();
    }
    return text;
}

}  // namespace

void display_open() {
    if (the_display.grid) return;
    the_display.grid = std::make_unique<cell_grid>(default_columns, default_rows);
    the_display.attached = true;
    the_display.closed = false;
    if (!the_display.end_actions_registered) {
        the_display.end_actions_registered = true;
        platform::at_program_end(display_close);
        std::atexit(display_close);  // also when the process ends without end_program
    }
}

void display_open_detached(int columns, int rows, std::uint8_t attribute) {
    the_display.attached = false;
    the_display.closed = false;
    the_display.grid = std::make_unique<cell_grid>(columns < 1 ? 1 : (columns > 255 ? 255 : columns),
                                                   rows < 1 ? 1 : (rows > 255 ? 255 : rows), attribute);
}

cell_grid& display_grid() {
    if (!the_display.grid) display_open();
    return *the_display.grid;
}

void display_changed() {}

void display_flush() {}

void display_close() {
    if (!the_display.attached || the_display.closed || !the_display.grid) return;
    the_display.closed = true;
    const std::string text = final_rows(*the_display.grid);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

int display_terminal_fd() { return -1; }

void keyboard_make_raw(int) {}

long keyboard_read(int, std::uint8_t*, std::size_t, int) { return -1; }

void keyboard_bell(int) {}

}  // namespace console
