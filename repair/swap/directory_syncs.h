// The directories of the swap's files written out to stable storage, each
// once where consecutive journal entries share it: by the swap, and by the
// finishing of an interrupted swap.
#pragma once

#include "platform/file_services.h"
#include "repair/journal/swap_journal.h"

namespace repair {

// Syncs each directory once where consecutive entries share it.
struct directory_syncs {
    bool any = false;
    platform::file_stamp last;  // device and inode of the directory synced last
};

// Forces the directory holding the entry's live file to stable storage,
// unless it is the one synced just before. False when the sync fails.
bool sync_directory_once(directory_syncs& syncs, const journal_entry& entry);

}  // namespace repair
