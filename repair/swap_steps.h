// Steps that the swap and the finishing of an interrupted swap share.
#pragma once

#include "platform/file_services.h"
#include "repair/swap_journal.h"

namespace repair {

// Syncs each directory once where consecutive entries share it.
struct directory_syncs {
    bool any = false;
    platform::file_stamp last;  // device and inode of the directory synced last
};

// Forces the directory holding the entry's live file to stable storage,
// unless it is the one synced just before. False when the sync fails.
bool sync_directory_once(directory_syncs& syncs, const journal_entry& entry);

// Before a journal's commit: deletes the file `file` names in each entry of
// `kind` where it is there, each deletion on stable storage (its directory
// synced) before the commit, so that no power cut brings it back. A file
// that stays ends the run through `cannot_delete` (which does not return),
// a failed sync as a failed write, an entry that cannot be read as a failed
// read.
void delete_before_commit(journal_file& journal, journal_kind kind, path_buffer journal_entry::* file,
                          void (*cannot_delete)(const journal_entry& entry, std::int32_t index));

// Once the journal is committed and a rename may have been made, it stays
// for the next run, which finishes the swap from it: the run ends with 255.
[[noreturn]] void fail_unfinished_swap(const journal_file& journal);

// Reads an entry of the committed journal, and once more through a fresh
// open when that fails: a swap that cannot read its own journal can neither
// go on nor be put back. False when both fail.
bool read_committed(journal_file& journal, std::int32_t index, journal_entry& entry);

// read_committed, or the run ends through fail_unfinished_swap.
void read_committed_entry(journal_file& journal, std::int32_t index, journal_entry& entry);

// The renames are only safe from a power cut once their directories are on
// stable storage: syncs the directory of each entry of `kind`, then deletes
// the journal. The swap itself is complete by now, so a failure here is
// reported and ends the run with 255, but nothing is undone; the journal
// stays where a directory could not be synced.
void finish_swap(journal_file& journal, const char* data_dir, journal_kind kind);

// Shows the file that the next rename moves (row 4) and the name it is to
// receive (row 5).
void show_swap_paths(const char* from, const char* to);

}  // namespace repair
