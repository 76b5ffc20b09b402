#include "platform/console/terminal_renderer.h"

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>

namespace console {
namespace {

// CGA colour order (blue 1, red 4) to ANSI order (red 1, blue 4).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

bool locale_is_utf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

terminal_renderer::terminal_renderer(int fd, bool utf8, bool colours) : fd_(fd), utf8_(utf8), colours_(colours) {}

std::string terminal_renderer::frame_bytes(const cell_grid& grid) {
    const frame_changes changes = compare_frame(front_, grid);
    const bool cursor_differs = changes.cursor_moved || changes.cursor_shown_differs;
    if (!changes.any()) return {};

    terminal_column_ = -1;
    terminal_row_ = -1;
    terminal_attribute_ = -1;

    std::string out;
    if (changes.full) {
        // Autowrap off, so that the last cell never scrolls; then a clear in
        // the default colours.
        out += "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
    }
    begin_frame(front_, grid, changes);

    std::string cells;
    if (changes.cells_may_differ) compose_cells(cells, grid, changes.full);
    if (cells.empty() && !cursor_differs) return {};
    if (!cells.empty()) {
        out += "\x1b[?25l";  // no cursor flicker while the cells are drawn
        out += cells;
    }

    char position[32];
    std::snprintf(position, sizeof position, "\x1b[%d;%dH", changes.cursor_row + 1, changes.cursor_column + 1);
    out += position;
    out += grid.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";

    front_.drawn = true;
    end_frame(front_, grid, changes);
    return out;
}

std::string terminal_renderer::final_bytes(const cell_grid& grid) {
    std::string out = frame_bytes(grid);
    out += restore_sequence;
    // Autowrap is on again: a later frame must begin with a full draw.
    front_.drawn = false;
    return out;
}

bool terminal_renderer::render(const cell_grid& grid) {
    const std::string frame = frame_bytes(grid);
    if (frame.empty()) return false;
    if (!write_all(fd_, frame)) front_.drawn = false;
    return true;
}

void terminal_renderer::finish(const cell_grid& grid) { write_all(fd_, final_bytes(grid)); }

void terminal_renderer::compose_cells(std::string& out, const cell_grid& grid, bool full) {
    for (int row = 0; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.columns(); ++column) {
            const cell value = grid.at(column, row);
            cell& shown = front_.at(column, row);
            if (!full && value == shown) continue;
            move_to(out, column, row);
            select_attribute(out, value.attribute);
            append_cp437(out, value.character, utf8_);
            shown = value;
            // Past the last column this matches no cell, so the next row
            // starts with a CUP (the terminal's cursor stays in the last
            // column, as autowrap is off).
            terminal_column_ = column + 1;
            terminal_row_ = row;
        }
    }
}

void terminal_renderer::move_to(std::string& out, int column, int row) {
    if (column == terminal_column_ && row == terminal_row_) return;
    char sequence[32];
    std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row + 1, column + 1);
    out += sequence;
    terminal_column_ = column;
    terminal_row_ = row;
}

// SGR from a PC attribute, always starting from 0 so that nothing of an
// earlier state (bold, underline, reverse) survives.
void terminal_renderer::select_attribute(std::string& out, std::uint8_t attribute) {
    if (attribute == terminal_attribute_) return;
    const char* blink = (attribute & 0x80) ? ";5" : "";
    if (!colours_) {
        out += "\x1b[0";
        out += blink;
        out += "m";
        terminal_attribute_ = attribute;
        return;
    }
    const int foreground = ansi_colour[attribute & 0x07] + ((attribute & 0x08) ? 90 : 30);
    const int background = ansi_colour[(attribute >> 4) & 0x07] + 40;
    char sequence[32];
    std::snprintf(sequence, sizeof sequence, "\x1b[0;%d;%d%sm", foreground, background, blink);
    out += sequence;
    terminal_attribute_ = attribute;
}

}  // namespace console
