// The mapped view of a stream's file, which each platform makes, and the
// copy from it. view_copy checks the bounds here; the copy itself, which
// can meet a page that cannot be read, is each platform's guarded copy.
#pragma once

#include <cstddef>

#include "platform/file_services.h"

namespace platform {

struct file_view {
    const unsigned char* bytes = nullptr;  // nullptr: not mapped
    std::size_t length = 0;
};

namespace shared {

// Provided by each platform: copies `size` bytes (at least one) from
// `from`, which lies inside a view. 0, or -1 when a page could not be read
// (the disk failed, or the file was cut short after it was mapped); such a
// fault never ends the process.
int guarded_copy(void* buffer, const unsigned char* from, std::size_t size);

}  // namespace shared

}  // namespace platform
