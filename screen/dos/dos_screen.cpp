// The DOS text back end: the screen operations of the screen text interface,
// each a thin layer over the conio-style screen library. The library holds
// all screen state; this file keeps none.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console/conio.h"
#include "screen/screen.h"
#include "screen/text_format.h"

namespace screen {
namespace {

// At most 79 characters of formatted text and the zero byte; longer text is cut.
constexpr std::size_t format_buffer_size = 80;

}  // namespace

void screen_start() { console::conio_clear_screen(); }

void print_at(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, const char* format, ...) {
    char buffer[format_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    const int length = format_text(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0) buffer[0] = '\0';

    set_text_colour(attribute);
    set_text_position(column, row);
    // Every byte is a character, as in the OS/2 build: a name read from a
    // damaged record may hold CR or LF, which must not move the text.
    console::conio_put_characters({buffer, strnlen(buffer, sizeof buffer)});
}

void set_text_position(std::uint8_t column, std::uint8_t row) { console::conio_gotoxy(column, row); }

void set_text_colour(std::uint8_t attribute) { console::conio_textcolor(attribute); }

char build_letter() { return 'D'; }

}  // namespace screen
