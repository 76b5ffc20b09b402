// print_at's formatting: printf's rules, into a fixed buffer cut at its end.
//
// A run shows a million file names through "%12s". A format that is a single
// string conversion and nothing else ("%s", "%12s", "%-52s") is formatted
// here directly, exactly as printf would, at a fraction of its cost; every
// other format goes to vsnprintf.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace screen {

// Formats into `buffer` (`size` bytes, at least 1), always zero-terminated.
// Returns what vsnprintf returns: the length of the whole text, or a
// negative number for a format it rejects.
int format_text(char* buffer, std::size_t size, const char* format, va_list arguments);

}  // namespace screen
