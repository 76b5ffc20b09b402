// EXTENDED.DAT and .DIR files that are symbolic links or have more than one
// name. A repair replaces a file by renaming a new file into its name: a
// symbolic link would become the backup while its target kept the old block
// numbers, and the other names of a hard-linked file would keep them too,
// matching no EXTENDED.DAT any more. So a repair refuses such a file before
// it writes anything, and the check lists them. A data directory or area
// directory reached through a symbolic link is no such file. An
// extended.new or .NEW left from before that is linked is refused too: the
// run would write through it into the file it links to.
#pragma once

#include <cstdint>

#include "repair/findings/findings_list.h"
#include "repair/formats/board_paths.h"

namespace repair {

// Looks at EXTENDED.DAT and extended.new, then at the .DIR and .NEW of
// every area of FBASES.DAT, in that order; at the first one that is linked, shows its path and why it is
// refused, and the run ends with 255 before anything is written. A file
// that is missing is left for the scan to report. Reads FBASES.DAT on its
// own, from the data directory.
void refuse_linked_files(const board_paths& board);

// For the check: shows the first linked files in the message area, with a
// count of the rest, and returns how many there are. With a list, lists
// every one.
std::int32_t count_and_show_linked_files(const board_paths& board, findings_list* list = nullptr);

}  // namespace repair
