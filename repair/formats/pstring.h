// Renegade's length-prefixed strings: a field of fixed width whose first byte
// counts the characters that follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace repair {

// Turns the field, in place, into a zero-terminated string: the counted
// characters move to the start of the field and a zero byte follows them. A
// length byte beyond the field is cut at the field's end, so nothing outside
// the `width` bytes is read or written. Returns the string's length.
std::size_t pstring_to_c(std::uint8_t* field, std::size_t width);

// Copies the field's string into `text` (`text_size` bytes, zero-terminated):
// the counted characters, cut at the field's end and at the text's size, and
// ending early at the first zero byte. The field itself is not changed.
void pstring_copy(const std::uint8_t* field, std::size_t width, char* text, std::size_t text_size);

// The field's counted characters, every byte as it is (zero bytes too), cut
// at the field's end.
std::string_view pstring_view(const std::uint8_t* field, std::size_t width);

}  // namespace repair
