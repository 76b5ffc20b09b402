// The directories in which the swap made, moved or deleted a name since each
// one was last synced. A directory's sync covers only the changes made in it
// before that sync, so every step whose safety rests on earlier changes
// being on stable storage (the journal's commit, its removal) first syncs
// each directory in the set, once however many changes it holds.
//
// On Windows the same calls hold: a rename made with MOVEFILE_WRITE_THROUGH
// is on disk when it returns, and sync_directory_of flushes the directory
// where its file system allows it (NTFS does), which carries the deletes
// too; a file system that refuses the flush has nothing more to force.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "repair/formats/text_buffer.h"
#include "repair/journal/swap_journal.h"

namespace repair {

struct directory_syncs {
    // The file to sync each directory by, and to name should that fail, in
    // the order first noted: the journal's, the same in every run of a board
    // whatever its inode numbers.
    std::vector<path_buffer> changed;
    std::set<std::pair<std::uint64_t, std::uint64_t>> noted;  // device and inode of each directory in `changed`
};

// Notes a change in the directory holding the entry's live file; `named` is
// a file in it, the one to name should the sync fail (the live file when
// none is given).
void note_directory_change(directory_syncs& syncs, const journal_entry& entry, const char* named = nullptr);

// Syncs every directory noted since its last sync, each once, and forgets
// them. False when a sync fails: `failed` then holds the file noted with
// that directory, and every directory stays noted.
bool sync_changed_directories(directory_syncs& syncs, path_buffer& failed);

// The same where the caller goes on: a failure is shown in the message area
// ("Cannot write the directory of ... to disk."), and false.
bool sync_changed_directories_or_report(directory_syncs& syncs);

}  // namespace repair
