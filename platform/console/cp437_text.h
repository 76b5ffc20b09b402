// Code page 437 as the PC shows it, and the screen as plain text: the glyphs
// that every platform's screen uses, and the record of the final screen that
// a run with no terminal or console leaves on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/cell_grid.h"
#include "platform/shared/code_page_437.h"

namespace console {

// The glyph of each byte, and the byte of each glyph (code_page_437.h).
using platform::shared::cp437_byte_of;
using platform::shared::cp437_code_point;

// Appends the byte as UTF-8 (its glyph), or when not `utf8` as the raw byte,
// with control bytes (0x00-0x1F, 0x7F) as '?' (0x00 a blank).
void append_cp437(std::string& out, std::uint8_t byte, bool utf8);

// The grid as plain text, for a record where there is no screen: the rows
// from the first to the last with a non-blank character, each without its
// trailing blanks and ended by `line_end`; blank rows in between become
// empty lines. Attributes are dropped. Empty when the whole grid is blank.
std::string grid_plain_text(const cell_grid& grid, bool utf8, std::string_view line_end = "\n");

// The record of the final screen: `heading` as its first line (none when
// empty), then grid_plain_text, then the lines of `closing` (one a '\n';
// none when empty).
std::string screen_record(const cell_grid& grid, std::string_view heading, std::string_view closing, bool utf8,
                          std::string_view line_end = "\n");

}  // namespace console
