// The texts of a sample BBS: area titles, DOS file names, description lines
// and the stale bytes that a long-used BBS leaves after every string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/sample_random.h"

namespace sample {

// The DOS base name of area `index`: a well-known name for the first ones,
// then "AREA0042" and the like; unique ignoring case, at most 8 characters.
std::string area_dir_name(int index);

// A readable title for the area, e.g. "Utilities".
std::string area_title(int index);

// A file name as Renegade stores it: blank-padded 8.3, "PKZ04G  .ZIP".
// `serial` is the record's number in its area and `serial_digits` the
// width every name of the area uses for it, which keeps the names unique.
// Now and then an unpadded name ("READ1A.TXT"), as imported lists leave.
std::string dos_file_name(sample_random& random, int serial, int serial_digits);

// One description line of at most `limit` characters, made of words.
std::string description_text(sample_random& random, std::size_t limit);

// Fills `count` bytes at `at` with old text: never zero bytes, so code that
// reads past a string's counted characters shows it.
void fill_stale(sample_random& random, std::uint8_t* at, std::size_t count);

// Writes a pstring field of `width` bytes: the length byte, the text, and old
// text in the rest of the field. The text must fit (at most width - 1).
void put_pstring(sample_random& random, std::uint8_t* field, std::size_t width, const std::string& text);

}  // namespace sample
