// Bytes bound for one file, gathered so that they reach it in a few large
// writes instead of one small write a record or block. The file is still
// written strictly in order; a failed write ends the run, naming the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"

namespace repair {

// A system call a MiB: beside the bytes it carries, its cost is nothing.
inline constexpr std::size_t write_batch_size = std::size_t{1} << 20;

struct write_batch {
    platform::stream* file = nullptr;
    const char* path = nullptr;  // for the failure message
    std::size_t used = 0;
    std::uint8_t bytes[write_batch_size];
};

// Starts gathering for `file`; the batch must be empty.
void batch_open(write_batch& batch, platform::stream* file, const char* path);
// Room for the next `size` bytes (at most the batch's size), writing the
// batch out first when they would not fit. The caller fills them before
// the batch is next written out.
std::uint8_t* batch_reserve(write_batch& batch, std::size_t size);
// Writes out what the batch holds.
void batch_flush(write_batch& batch);

}  // namespace repair
