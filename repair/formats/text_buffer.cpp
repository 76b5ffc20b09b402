/*
 * Assembles paths and messages in fixed buffers. Path text is added through append_or_refuse,
 * which checks the room before it copies and hands a path that is too long to the installed
 * refusal, while a message is simply cut. The refusal is one pointer for the whole process, to be
 * set before paths are built.
 */
#include "repair/formats/text_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace repair {
namespace {

long_path_refusal refusal_of_long_paths = nullptr;

[[noreturn]] void refuse_long_path(const char* path_start) {
    if (refusal_of_long_paths != nullptr) refusal_of_long_paths(path_start);
    std::abort();  // a refusal must not return
}

void append_or_refuse(path_buffer& path, std::size_t& length, const char* part) {
    const std::size_t part_length = std::strlen(part);
    // The length is at most 127 here, so the subtraction cannot wrap. At length 120 a part of 7
    // characters fits and one of 8 is refused.
    if (part_length > path_size - 1 - length) {
        // Show as much of the path as fits, so the user sees which one it is.
        std::memcpy(path.text + length, part, path_size - 1 - length);
        path.text[path_size - 1] = '\0';
        refuse_long_path(path.text);
    }
    std::memcpy(path.text + length, part, part_length + 1);
    length += part_length;
}

}  // namespace

void set_long_path_refusal(long_path_refusal refusal) { refusal_of_long_paths = refusal; }

void join_path(path_buffer& path, std::initializer_list<const char*> parts) {
    std::size_t length = 0;
    path.text[0] = '\0';
    for (const char* part : parts) append_or_refuse(path, length, part);
}

std::size_t path_name_offset(const char* path) {
    // "C:MAIN.DIR" gives 2; in "C:\BBS\MAIN.DIR" the later separators move it to 7.
    std::size_t offset = (path[0] != '\0' && path[1] == ':') ? 2 : 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/') offset = i + 1;
    return offset;
}

void format_message(path_buffer& message, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message.text, sizeof message.text, format, arguments);
    va_end(arguments);
}

void replace_tail(path_buffer& path, std::size_t offset, const char* tail) {
    // Must come before the write below, which would otherwise land outside the buffer.
    if (offset >= path_size) refuse_long_path(path.text);
    path.text[offset] = '\0';
    append_or_refuse(path, offset, tail);
}

}  // namespace repair
