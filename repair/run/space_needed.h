// How much a repair writes beside the board, for the words of a full disk:
// at most EXTENDED.DAT's length for extended.new, each non-empty .DIR's
// length for its .NEW, and the journal, each counted on its own disk.
#pragma once

#include <cstdint>

#include "repair/formats/board_paths.h"

namespace repair {

// From now on a full disk is told what a repair of `board` needs on it.
void count_repair_space(const board_paths& board);

// What that repair writes on the disk `device`.
std::int64_t repair_space_needed(const board_paths& board, std::uint64_t device);

}  // namespace repair
