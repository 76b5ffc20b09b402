// Reading the journal's entries during a swap, by the rule of where the swap
// stands: before the journal's commit nothing has been changed, so an entry
// that cannot be read ends the run as any read error does; after it a
// rename may have been made, so the journal stays for the next run, which
// finishes the swap from it.
#pragma once

#include <cstdint>

#include "repair/journal/swap_journal.h"

namespace repair {

// An entry of the draft; a failure ends the run as any failed read does,
// naming the journal.
void read_draft_entry(journal_file& journal, std::int32_t index, journal_entry& entry);

// Reads an entry of the committed journal, and once more through a fresh
// open when that fails: a swap that cannot read its own journal can neither
// go on nor be put back. False when both fail.
bool try_read_committed_entry(journal_file& journal, std::int32_t index, journal_entry& entry);

// try_read_committed_entry, or the run ends through fail_reading_committed.
void read_committed_entry(journal_file& journal, std::int32_t index, journal_entry& entry);

// "Error reading" the committed journal, which stays: the run ends with 255,
// saying that the next run finishes the swap.
[[noreturn]] void fail_reading_committed(const journal_file& journal);

}  // namespace repair
