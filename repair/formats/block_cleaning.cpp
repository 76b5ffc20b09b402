#include "repair/formats/block_cleaning.h"

#include <algorithm>
#include <cstring>

#include "repair/formats/records.h"

namespace repair {

namespace {

// A block's worth of zero bytes: a comparison with it tells whether the rest
// of a block holds anything, many bytes at a time.
constexpr std::uint8_t zero_bytes[max_block_size] = {};

}  // namespace

bool clean_block(std::uint8_t* block, std::uint8_t lines_per_desc) {
    const std::size_t lines = std::min<std::size_t>(lines_per_desc, max_lines_per_desc);
    for (std::size_t line = 1; line < lines; ++line) {
        std::uint8_t* start = block + line * description_line_size;
        if (start[0] == 0) {
            const std::size_t rest = (lines - line) * description_line_size;
            const bool changed = std::memcmp(start, zero_bytes, rest) != 0;
            std::memset(start, 0, rest);
            return changed;
        }
    }
    return false;
}

}  // namespace repair
