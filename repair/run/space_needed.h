// How much a repair writes beside the board, for the words of a full disk:
// at most EXTENDED.DAT's length for extended.new, each non-empty .DIR's
// length for its .NEW, and the journal, each counted on its own disk.
#pragma once

#include <cstdint>

namespace repair {

// From now on a full disk is told what a repair of the board in
// `data_dir` needs on it.
void count_repair_space(const char* data_dir);

// What that repair writes on the disk `device`.
std::int64_t repair_space_needed(const char* data_dir, std::uint64_t device);

}  // namespace repair
