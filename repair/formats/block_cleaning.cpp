#include "repair/formats/block_cleaning.h"

#include <algorithm>
#include <cstring>

#include "repair/formats/records.h"

namespace repair {

bool clean_block(std::uint8_t* block, std::uint8_t lines_per_desc) {
    for (std::size_t line = 1; line < lines_per_desc; ++line) {
        std::uint8_t* start = block + line * description_line_size;
        if (start[0] == 0) {
            std::uint8_t* const end = block + std::size_t{lines_per_desc} * description_line_size;
            const bool changed = std::find_if(start, end, [](std::uint8_t byte) { return byte != 0; }) != end;
            std::memset(start, 0, static_cast<std::size_t>(end - start));
            return changed;
        }
    }
    return false;
}

}  // namespace repair
