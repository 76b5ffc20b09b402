/*
 * Keeps one file for each changed directory, the set dropping repeats and the list holding the
 * order, and empties both only after every sync has succeeded, so a retry starts again from the
 * first directory.
 */
#include "repair/swap/directory_syncs.h"

#include "platform/file_services.h"
#include "screen/screen.h"

namespace repair {

void note_directory_change(directory_syncs& syncs, const journal_entry& entry, const char* named) {
    // Two files in one directory share a device and inode, so the second insert fails and the
    // first file stays the one named.
    if (!syncs.noted.insert({entry.directory.device, entry.directory.inode}).second) return;
    syncs.changed.emplace_back();
    join_path(syncs.changed.back(), {named != nullptr ? named : entry.live.text});
}

bool sync_changed_directories(directory_syncs& syncs, path_buffer& failed) {
    for (const path_buffer& file : syncs.changed) {
        if (platform::sync_directory_of(file.text) != 0) {
            failed = file;
            return false;
        }
    }
    syncs.changed.clear();
    syncs.noted.clear();
    return true;
}

bool sync_changed_directories_or_report(directory_syncs& syncs) {
    path_buffer failed;
    if (sync_changed_directories(syncs, failed)) return true;
    path_buffer reason;
    format_message(reason, "Cannot write the directory of \"%s\" to disk.", failed.text);
    screen::show_message(reason.text, screen::message_show, 0);
    return false;
}

}  // namespace repair
