#include "repair/swap/directory_syncs.h"

#include "platform/file_services.h"

namespace repair {

void note_directory_change(directory_syncs& syncs, const journal_entry& entry, const char* named) {
    path_buffer file;
    join_path(file, {named != nullptr ? named : entry.live.text});
    syncs.changed.try_emplace({entry.directory.device, entry.directory.inode}, file);
}

bool sync_changed_directories(directory_syncs& syncs, path_buffer& failed) {
    for (auto folder = syncs.changed.begin(); folder != syncs.changed.end();) {
        if (platform::sync_directory_of(folder->second.text) != 0) {
            failed = folder->second;
            return false;
        }
        folder = syncs.changed.erase(folder);
    }
    return true;
}

}  // namespace repair
