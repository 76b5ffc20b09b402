#include "repair/output_window.h"

#include <cstring>

#include "repair/data_files.h"
#include "repair/run_failure.h"

namespace repair {

void window_open(output_window& window, platform::stream* file, const char* path) {
    window.file = file;
    window.path = path;
    window.used = 0;
}

void window_put(output_window& window, const void* data, std::size_t size) {
    if (size > output_window_size) fail_writing(window.path);
    if (size > output_window_size - window.used) window_flush(window);
    std::memcpy(window.bytes + window.used, data, size);
    window.used += size;
}

void window_flush(output_window& window) {
    write_or_fail(window.file, window.bytes, window.used, window.path);
    window.used = 0;
}

}  // namespace repair
