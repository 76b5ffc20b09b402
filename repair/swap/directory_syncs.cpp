#include "repair/swap/directory_syncs.h"

namespace repair {

bool sync_directory_once(directory_syncs& syncs, const journal_entry& entry) {
    if (syncs.any && syncs.last.device == entry.directory.device && syncs.last.inode == entry.directory.inode)
        return true;
    if (platform::sync_directory_of(entry.live.text) != 0) return false;
    syncs.any = true;
    syncs.last = entry.directory;
    return true;
}

}  // namespace repair
