#include "screen/text_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace screen {
namespace {

// A format of the shape %[-][width]s and nothing else.
struct string_conversion {
    bool left = false;
    std::size_t width = 0;
};

bool single_string_conversion(const char* format, string_conversion& conversion) {
    if (format[0] != '%') return false;
    const char* at = format + 1;
    if (*at == '-') {
        conversion.left = true;
        ++at;
    }
    if (*at == '0') return false;  // a flag that printf ignores for %s; left to it
    std::size_t width = 0;
    for (int digits = 0; *at >= '0' && *at <= '9'; ++at, ++digits) {
        if (digits == 4) return false;  // beyond any width the program uses
        width = width * 10 + static_cast<std::size_t>(*at - '0');
    }
    if (at[0] != 's' || at[1] != '\0') return false;
    conversion.width = width;
    return true;
}

// Copies `length` bytes of `from` into the buffer at `used`, as far as they fit.
void put(char* buffer, std::size_t size, std::size_t used, const char* from, std::size_t length) {
    if (used >= size - 1) return;
    std::memcpy(buffer + used, from, std::min(length, size - 1 - used));
}

void put_blanks(char* buffer, std::size_t size, std::size_t used, std::size_t count) {
    if (used >= size - 1) return;
    std::memset(buffer + used, ' ', std::min(count, size - 1 - used));
}

}  // namespace

int format_text(char* buffer, std::size_t size, const char* format, va_list arguments) {
    string_conversion conversion;
    if (size == 0 || format == nullptr || !single_string_conversion(format, conversion))
        return std::vsnprintf(buffer, size, format, arguments);
    const char* text = va_arg(arguments, const char*);
    if (text == nullptr) text = "(null)";  // as the C library prints it
    const std::size_t length = std::strlen(text);
    const std::size_t padding = conversion.width > length ? conversion.width - length : 0;
    if (conversion.left) {
        put(buffer, size, 0, text, length);
        put_blanks(buffer, size, length, padding);
    } else {
        put_blanks(buffer, size, 0, padding);
        put(buffer, size, padding, text, length);
    }
    const std::size_t total = length + padding;
    buffer[std::min(total, size - 1)] = '\0';
    return static_cast<int>(total);
}

}  // namespace screen
