// The mapped view of a stream's file, and the guard that turns a fault while
// copying from it into an error.
#pragma once

#include <cstddef>

#include "platform/file_services.h"

namespace platform {

struct file_view {
    const unsigned char* bytes = nullptr;  // nullptr: not mapped
    std::size_t length = 0;
};

namespace posix {

// Makes sure the bus-error guard is in place before a view is first used.
void install_view_guard();

}  // namespace posix

}  // namespace platform
