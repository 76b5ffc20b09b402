// The draft of the swap journal as the repair's scan writes it:
// EXTENDED.DAT's entry first, then each .DIR the scan read, once, however
// many area records name it.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "repair/formats/text_buffer.h"
#include "repair/journal/run_state.h"
#include "repair/journal/swap_journal.h"

namespace repair {

// Which entries of the draft may name the same .DIR: entries by a hash of
// the .DIR's directory and name. Small (a few dozen bytes an area), and a
// hit is confirmed against the entry itself.
struct journal_draft {
    std::unordered_multimap<std::uint64_t, std::int32_t> entries_by_name;
};

// Creates the draft (run.journal) with its first entry: EXTENDED.DAT,
// swapped before any area, with `extended_new_path` as its new file.
void begin_journal(run_state& run, const path_buffer& extended_new_path);

// Adds the area's .DIR to the draft. A .DIR that two area records name (in
// any spelling) is swapped once, with the .NEW of its last scan: swapping
// it twice would delete the first swap's backup, the original. Both scans
// read the same file, so both found it empty or not, unless it changed
// between them, which the check before the swap finds. Hard links under
// other names are other entries and are swapped each.
void remember_area(journal_draft& draft, journal_file& journal, const journal_entry& entry);

}  // namespace repair
