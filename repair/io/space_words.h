// What a full disk costs the sysop to know: how much the run needed on that
// disk and how much it had when it started. The run says how to count what
// it needs (a repair: the files it writes beside the board); the words
// count what it had as the space free now and what its own files, about to
// be deleted, took.
#pragma once

#include <cstdint>

#include "repair/formats/text_buffer.h"

namespace repair {

// The bytes the run writes in all on the disk `device` (file_stamp's
// device), or -1 where it cannot tell. Set once the run knows its board.
using space_needed_count = std::int64_t (*)(std::uint64_t device);
void count_space_needed_with(space_needed_count count);

// The reason for a write to `path` refused by a full disk: "The disk is
// full: the run needs up to 41.9 MB on it and had 35.2 MB free." Where the run
// cannot count its need, what it had alone; where it cannot tell the disk's
// free space, the plain "The disk is full." (left in `words` as it is).
void disk_full_words(const char* path, path_buffer& words);

}  // namespace repair
