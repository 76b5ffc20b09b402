/*
 * Reads a file front to back in step with the bytes its caller makes, with position counting the
 * bytes compared so far.
 */
#include "repair/scan/compared_file.h"

#include <algorithm>
#include <cstring>

#include "repair/io/checked_io.h"

namespace repair {

void compared_open(compared_file& compared, const path_buffer& path) {
    compared = {};
    compared.path = path;
    if (platform::file_access(path.text, platform::access_exists) != 0) return;
    compared.file = open_or_fail(path.text, "rb", platform::deny_none);
    compared.length = file_length(compared.file, path.text);
}

bool compared_next(compared_file& compared, const void* made, std::size_t size) {
    // Tested before any read, so a refused request moves nothing: at position 900 of 1000, a size
    // of 148 fails.
    if (compared.file == nullptr || size > static_cast<std::size_t>(compared.length - compared.position))
        return false;
    std::uint8_t bytes[512];
    const auto* at = static_cast<const std::uint8_t*>(made);
    bool same = true;
    // Reading goes on after a mismatch, which keeps the stream and position in step for the next
    // call.
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(sizeof bytes, size - done);
        read_or_fail(compared.file, bytes, piece, compared.path.text);
        if (std::memcmp(at + done, bytes, piece) != 0) same = false;
        done += piece;
    }
    compared.position += static_cast<std::int32_t>(size);
    return same;
}

// A file that is not there has both at 0 and passes here; compared_next is what fails for it.
bool compared_all(const compared_file& compared) { return compared.position == compared.length; }

void compared_close(compared_file& compared) {
    if (compared.file != nullptr) close_or_fail(compared.file, compared.path.text);
    compared.file = nullptr;
}

}  // namespace repair
