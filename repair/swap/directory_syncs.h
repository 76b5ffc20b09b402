// Steps that the swap and the finishing of an interrupted swap share.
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

// Shows the file that the next rename moves (row 4) and the name it is to
// receive (row 5).
void show_swap_paths(const char* from, const char* to);

}  // namespace repair
