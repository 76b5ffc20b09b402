// The run's figures on rows 7, 8 and 10, the warning when the repaired
// EXTENDED.DAT holds more blocks than Renegade can number, and the record
// size of a forced run.
#pragma once

#include <cstdint>

#include "repair/state/run_state.h"

namespace repair {

// Renegade numbers a new description with the count of blocks in
// EXTENDED.DAT, in a 16-bit word: from this many blocks on, the number
// wraps and new descriptions are written over old ones.
inline constexpr std::int32_t renegade_block_limit = 65536;

void show_statistics(const run_state& run);

// Blocks in the repaired EXTENDED.DAT (extended.new as the scan wrote it).
std::int32_t repaired_block_count(const run_state& run);

// At or beyond the limit, shows the warning in the message area and returns
// how many lines it took; below it, shows nothing and returns 0.
int warn_of_block_limit(const run_state& run);

// When the live EXTENDED.DAT held the limit's number of blocks or more
// before the run, Renegade has been writing each new description over an
// older one since it passed the limit: says so in the message area and
// returns the lines it took (0 below the limit). Needs removed_bytes.
int warn_of_overwritten_descriptions(const run_state& run);

// In a run whose version came from the force argument, the record size that
// the .DIR files showed, in the message area; returns the lines it took (0
// in any other run).
int show_record_size(const run_state& run);

}  // namespace repair
