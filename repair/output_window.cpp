/*
 * Gathers output in a fixed buffer and writes it when the next piece does not fit; a final
 * window_flush must write the rest.
 */
#include "repair/output_window.h"

#include "repair/data_files.h"
#include "repair/run_failure.h"

namespace repair {

void window_open(output_window& window, platform::stream* file, const char* path) {
    window.file = file;
    window.path = path;
    window.used = 0;
}

// The caller fills the returned room before the next reserve or flush, which may write it out.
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
