// Cleaning a description block after its first empty line.
#pragma once

#include <cstdint>

namespace repair {

// Looks at the length bytes of the lines from the second to the last; at the
// first that is 0, that line and every line after it become zero bytes. The
// first line is never examined or changed. `block` holds lines_per_desc lines.
// True when a byte changed: a block already zero from its first empty line
// on comes through as it was.
bool clean_block(std::uint8_t* block, std::uint8_t lines_per_desc);

}  // namespace repair
