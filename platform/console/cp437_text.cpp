/*
 * Turns a grid of code page 437 cells into lines of text, as UTF-8 or as single bytes.
 * screen_record puts a heading and a closing around grid_plain_text, which trims the blank edges
 * and passes each remaining character through append_cp437. Colours play no part: a cell with a
 * coloured background but no character counts as blank.
 */
#include "platform/console/cp437_text.h"

#include "platform/shared/code_page_437.h"

namespace console {
namespace {

bool is_control(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

bool is_blank(std::uint8_t byte) { return byte == ' ' || byte == 0x00; }

bool row_is_blank(const cell_grid& grid, int row) {
    for (int column = 0; column < grid.columns(); ++column)
        if (!is_blank(grid.at(column, row).character)) return false;
    return true;
}

}  // namespace

// Without UTF-8, control bytes become a space or '?', so a stored CR or LF cannot break the line;
// bytes from 0x80 up are passed on unchanged.
void append_cp437(std::string& out, std::uint8_t byte, bool utf8) {
    if (utf8)
        platform::shared::append_utf8(out, cp437_code_point(byte));
    else if (is_control(byte))
        out += byte == 0x00 ? ' ' : '?';
    else
        out += static_cast<char>(byte);
}

std::string grid_plain_text(const cell_grid& grid, bool utf8, std::string_view line_end) {
    int first = 0;
    while (first < grid.rows() && row_is_blank(grid, first)) ++first;
    // On an entirely blank grid `first` equals rows() and `last` is one less, so the loop below
    // does not run and the text is empty. Blank rows between filled ones are kept as empty lines.
    int last = grid.rows() - 1;
    while (last >= first && row_is_blank(grid, last)) --last;

    std::string text;
    for (int row = first; row <= last; ++row) {
        int end = grid.columns();
        while (end > 0 && is_blank(grid.at(end - 1, row).character)) --end;
        for (int column = 0; column < end; ++column) append_cp437(text, grid.at(column, row).character, utf8);
        text += line_end;
    }
    return text;
}

std::string screen_record(const cell_grid& grid, std::string_view heading, std::string_view closing, bool utf8,
                          std::string_view line_end) {
    std::string text;
    if (!heading.empty()) {
        text += heading;
        text += line_end;
    }
    text += grid_plain_text(grid, utf8, line_end);
    // Each line of the closing ended as the record's lines are.
    for (std::size_t at = 0; at < closing.size();) {
        // "a\nb" gives two lines; "a\n" gives one, because `at` is then already at the end.
        const std::size_t end = std::min(closing.find('\n', at), closing.size());
        text.append(closing.substr(at, end - at));
        text += line_end;
        at = end + 1;
    }
    return text;
}

}  // namespace console
