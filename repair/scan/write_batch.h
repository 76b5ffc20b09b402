// Bytes bound for one file, gathered so that they reach it in a few large
// writes instead of one small write a record or block. The file is still
// written strictly in order; a failed write ends the run, naming the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"

namespace repair {

inline constexpr std::size_t output_window_size = 64 * 1024;

struct output_window {
    platform::stream* file = nullptr;
    const char* path = nullptr;  // for the failure message
    std::size_t used = 0;
    std::uint8_t bytes[output_window_size];
};

// Starts gathering for `file`; the window must be empty.
void window_open(output_window& window, platform::stream* file, const char* path);
// Room for the next `size` bytes (at most the window's size), writing the
// window out first when they would not fit. The caller fills them before
// the window is next written out.
std::uint8_t* window_reserve(output_window& window, std::size_t size);
// Writes out what the window holds.
void window_flush(output_window& window);

}  // namespace repair
