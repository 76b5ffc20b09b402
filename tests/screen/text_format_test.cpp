// print_at's formatting gives exactly what vsnprintf gives, for the single
// string conversions it formats itself and for everything else.
#include <cstdarg>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "screen/text_format.h"

namespace {

// Runs the same format and arguments through screen::format_text and vsnprintf and compares both
// the text left in the buffer and the returned number. ours and library are twins that differ in
// that one call, so a change to one has to be made in the other.
struct formatted {
    std::string text;
    int result;
};

formatted ours(std::size_t size, const char* format, ...) {
    // The filler is not a null byte, so if no terminator is written, find gives npos and the
    // filler shows up in the text.
    std::string buffer(size, '\x7f');
    va_list arguments;
    va_start(arguments, format);
    const int result = screen::format_text(buffer.data(), size, format, arguments);
    va_end(arguments);
    return {buffer.substr(0, buffer.find('\0')), result};
}

formatted library(std::size_t size, const char* format, ...) {
    std::string buffer(size, '\x7f');
    va_list arguments;
    va_start(arguments, format);
    const int result = std::vsnprintf(buffer.data(), size, format, arguments);
    va_end(arguments);
    return {buffer.substr(0, buffer.find('\0')), result};
}

TEST(text_format, string_conversions_and_others_match_the_c_library) {
    struct text_case {
        const char* format;
        const char* text;
    };
    const text_case cases[] = {
        {"%s", "GENERAL"},     {"%12s", "AB"},        {"%12s", "EXACTLY12CHR"}, {"%12s", "LONGER THAN TWELVE"},
        {"%-8s", "DOCS"},      {"%-8s", "LONGNAME9"}, {"%-52s", "DATA/extended.dat"}, {"%12s", ""},
        {"%0s", "zero flag"},  {"%.3s", "precision"}, {"[%s]", "not alone"},   {"%s%%", "two"},
        {"%5s", "\xF9\x01"},   {"%-0s", "odd"},       {"%99999s", "x"},
    };
    // Size 1 has room for the terminator alone, 5 cuts many of the results, and 13 holds exactly
    // the 12 characters of %12s. The returned number is compared as well, because vsnprintf gives
    // the full length even when the text is cut: %12s with AB in 5 bytes leaves four blanks and
    // returns 12.
    for (const text_case& c : cases)
        for (const std::size_t size : {std::size_t{1}, std::size_t{5}, std::size_t{13}, std::size_t{80}}) {
            SCOPED_TRACE(std::string(c.format) + " \"" + c.text + "\" in " + std::to_string(size));
            const formatted a = ours(size, c.format, c.text);
            const formatted b = library(size, c.format, c.text);
            EXPECT_EQ(a.text, b.text);
            EXPECT_EQ(a.result, b.result);
        }
    const formatted number = ours(80, "Files processed: %7li", 1234567L);
    EXPECT_EQ(number.text, "Files processed: 1234567");
}

}  // namespace
