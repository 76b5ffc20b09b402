// Why a run ended, in plain words: the row below the line that says what
// failed ("Error opening", "Error reading", "Error writing", a board that
// cannot be locked).
#pragma once

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"

namespace repair {

// The reason for `failure`, as the file services noted it. Empty where
// there is nothing to say (no failure noted at all).
void failure_words(const platform::failure& failure, path_buffer& words);

// A file that read short with no failure of the system: it ended before the
// length the run took of it.
inline constexpr char ended_early_words[] = "It ended sooner than expected: another program may have cut it short.";

}  // namespace repair
