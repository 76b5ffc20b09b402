// Code page 437, the PC's own, in which DOS wrote every name and text that
// Renegade keeps: the glyph of each byte, as the screen shows it, and a
// name's spelling in Unicode, as a host's file names hold it (UTF-16 on
// Windows; UTF-8 on a POSIX host that a copy of the board passed through).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::shared {

// The Unicode code point that shows a code page 437 byte (0x00 as a blank,
// the other control bytes as their glyphs: 0x0D is U+266A, 0xF9 U+2219).
char32_t cp437_code_point(std::uint8_t byte);

// The code page 437 byte that shows `code_point`, or `fallback` when no byte
// does. U+0020 is 0x20, never 0x00.
std::uint8_t cp437_byte_of(char32_t code_point, std::uint8_t fallback = '?');

// A byte of a name as Unicode: below 0x80 the ASCII character, control
// bytes included (a name never means their glyphs), above it the glyph.
char32_t cp437_name_code_point(std::uint8_t byte);
// The byte of a name that `code_point` spells; false when there is none.
bool cp437_name_byte(char32_t code_point, std::uint8_t& byte);

// Appends `code_point` as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// The UTF-8 spelling of a code page 437 name; a name in ASCII is its own.
std::string utf8_of_cp437(std::string_view name);
// The code page 437 name that `utf8` spells (utf8_of_cp437 backwards);
// false when `utf8` holds anything else.
bool cp437_of_utf8(std::string_view utf8, std::string& name);

}  // namespace platform::shared
