#include "repair/formats/block_cleaning.h"

#include <cstring>

#include "repair/formats/records.h"

namespace repair {

void clean_block(std::uint8_t* block, std::uint8_t lines_per_desc) {
    for (std::size_t line = 1; line < lines_per_desc; ++line) {
        std::uint8_t* start = block + line * description_line_size;
        if (start[0] == 0) {
            std::memset(start, 0, (lines_per_desc - line) * description_line_size);
            return;
        }
    }
}

}  // namespace repair
