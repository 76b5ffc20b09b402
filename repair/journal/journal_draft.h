// The draft of the swap journal as the repair's scan writes it:
// EXTENDED.DAT's entry first, then each .DIR the scan read, once, however
// many area records name it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/file_services.h"
#include "repair/formats/board_paths.h"
#include "repair/formats/text_buffer.h"
#include "repair/journal/swap_journal.h"

namespace repair {

// The draft's entry of each .DIR, by file (its stamp's device and inode):
// a few dozen bytes an area.
struct journal_draft {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::int32_t> entries_by_file;
};

// Creates the draft (`journal`) with its first entry: the board's
// EXTENDED.DAT as stamped when it was opened, swapped before any area, with
// `extended_new_path` as its new file.
// A failed step of the journal is returned for the caller to end the run
// with; a failed stamp or spelling of EXTENDED.DAT ends it as a read error.
[[nodiscard]] journal_result begin_journal(journal_file& journal, const board_paths& board,
                                           const platform::file_stamp& extended_stamp,
                                           const path_buffer& extended_new_path);

// Adds the area's .DIR to the draft. A .DIR that is already in it (the same
// file, whatever name or spelling the area record gives it) is swapped
// once, with the .NEW of its last scan: swapping it twice would delete the
// first swap's backup, the original. The scan reads such a .DIR with the
// first area that names it alone (area_scan.h), so this is the draft's own
// guard.
// A failed step is returned for the caller to end the run with.
[[nodiscard]] journal_result remember_area(journal_draft& draft, journal_file& journal, const journal_entry& entry);

}  // namespace repair
