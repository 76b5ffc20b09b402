// The steps around a journal's commit that the repair's swap and the undo's
// share: reading entries of the draft and of the committed journal, the
// deletions that must reach the disk before the commit, the refusals before
// the first rename, the report of a pair that could not be put back, and
// the end of a swap once its renames are made.
#pragma once

#include <cstdint>

#include "repair/journal/swap_journal.h"
#include "repair/swap/directory_syncs.h"

namespace repair {

// Before the first rename: the reason (`format` holds one %s, for the path)
// and that no file has been replaced, never that a rename failed.
[[noreturn]] void refuse_naming(const char* format, const char* path);

// Before the journal is committed nothing has been changed, so a journal
// that cannot be read back ends the run as any read error does.
void read_draft_entry(journal_file& journal, std::int32_t index, journal_entry& entry);

// Once the journal is committed and a rename may have been made, it stays
// for the next run, which finishes the swap from it: the run ends with 255.
[[noreturn]] void fail_unfinished_swap(const journal_file& journal);

// Reads an entry of the committed journal, and once more through a fresh
// open when that fails: a swap that cannot read its own journal can neither
// go on nor be put back. False when both fail.
bool read_committed(journal_file& journal, std::int32_t index, journal_entry& entry);

// read_committed, or the run ends through fail_unfinished_swap.
void read_committed_entry(journal_file& journal, std::int32_t index, journal_entry& entry);

// Deletes the file that `file` names in each entry of `kind` where it is
// there, each deletion on stable storage (its directory synced) before the
// commit, so that no power cut brings it back in a rename's way. A file that
// stays is refused with `refusal` (one %s, for its path), a failed sync is
// a failed write.
void delete_before_commit(journal_file& journal, journal_kind kind, path_buffer journal_entry::* file,
                          const char* refusal);

// "Could not put back" the entry's live file, in the message area.
void report_not_restored(const journal_entry& entry);

// Syncs every directory changed since its last sync; where one fails,
// "Cannot write the directory of ... to disk." in the message area, and false.
bool sync_changed_directories_or_report(directory_syncs& syncs);

// The renames are only safe from a power cut once their directories are on
// stable storage: syncs the directory of each entry of `kind`, then deletes
// the journal. The swap itself is complete by now, so a failure here is
// reported and ends the run with 255, but nothing is undone; where a
// directory could not be synced the journal stays.
void finish_swap(journal_file& journal, const char* data_dir, journal_kind kind);

}  // namespace repair
