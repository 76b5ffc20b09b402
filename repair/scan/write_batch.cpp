#include "repair/scan/write_batch.h"

#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"

namespace repair {

void window_open(output_window& window, platform::stream* file, const char* path) {
    window.file = file;
    window.path = path;
    window.used = 0;
}

std::uint8_t* window_reserve(output_window& window, std::size_t size) {
    if (size > output_window_size) fail_writing(window.path);
    if (size > output_window_size - window.used) window_flush(window);
    std::uint8_t* room = window.bytes + window.used;
    window.used += size;
    return room;
}

void window_flush(output_window& window) {
    write_or_fail(window.file, window.bytes, window.used, window.path);
    window.used = 0;
}

}  // namespace repair
