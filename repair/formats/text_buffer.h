// Paths and messages in fixed 128-byte buffers (at most 127 characters), built by plain
// concatenation: a directory string directly followed by a file name. A path
// that would not fit goes to the refusal that the run installs
// (set_long_path_refusal), so these helpers know nothing of the screen.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace repair {

inline constexpr std::size_t path_size = 128;

struct path_buffer {
    char text[path_size] = {};
};

// What a path longer than 127 characters does: it is handed the start of
// the path, as much as fits, and must not return. The run's endings install
// theirs (repair/io/run_ending.h); with none, the program aborts.
using long_path_refusal = void (*)(const char* path_start);
void set_long_path_refusal(long_path_refusal refusal);

// Joins the parts into `path`. A result longer than 127 characters goes to
// the long-path refusal with the start of the path; the buffer is never
// overrun.
void join_path(path_buffer& path, std::initializer_list<const char*> parts);

// Where the file name starts in a path: after its last '\\' or '/', or
// after a leading drive "X:".
std::size_t path_name_offset(const char* path);

// Formats a message printf-style into a 128-byte buffer, cut at 127
// characters.
void format_message(path_buffer& message, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces the text from `offset` on with `tail` (".NEW" for ".DIR"), with the
// same length check as join_path.
void replace_tail(path_buffer& path, std::size_t offset, const char* tail);

}  // namespace repair
