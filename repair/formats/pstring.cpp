/*
 * Reads length-prefixed fields, capping the stored length at width - 1 so that a wrong length byte
 * cannot lead outside the field.
 */
#include "repair/formats/pstring.h"

#include <algorithm>
#include <cstring>

namespace repair {

std::size_t pstring_to_c(std::uint8_t* field, std::size_t width) {
    if (width == 0) return 0;
    // With width 13 a length byte of 200 gives 12, and the zero goes into the last byte,
    // field[12].
    const std::size_t length = std::min<std::size_t>(field[0], width - 1);
    std::memmove(field, field + 1, length);
    field[length] = 0;
    return length;
}

void pstring_copy(const std::uint8_t* field, std::size_t width, char* text, std::size_t text_size) {
    if (text_size == 0) return;
    std::size_t length = 0;
    if (width > 0) length = std::min({std::size_t{field[0]}, width - 1, text_size - 1});
    std::size_t i = 0;
    for (; i < length && field[1 + i] != 0; ++i) text[i] = static_cast<char>(field[1 + i]);
    text[i] = '\0';
}

// The view points into the field and holds only while those bytes stay unchanged.
std::string_view pstring_view(const std::uint8_t* field, std::size_t width) {
    if (width == 0) return {};
    return {reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], width - 1)};
}

}  // namespace repair
