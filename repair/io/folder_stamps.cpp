/*
 * Remembers one folder's stamp, so only a change of folder from one file to the next costs another
 * system call.
 */
#include "repair/io/folder_stamps.h"

#include <cstring>

#include "repair/io/checked_io.h"

namespace repair {

void stamp_folder_of(folder_stamps& kept, const path_buffer& path, platform::file_stamp& stamp) {
    const std::size_t folder_length = path_name_offset(path.text);
    // Folders are compared by spelling, so the same folder written differently is simply stamped
    // again.
    const bool same_folder = kept.known && kept.folder_length == folder_length &&
                             std::memcmp(kept.folder.text, path.text, folder_length) == 0;
    if (same_folder) {
        stamp = kept.stamp;
        return;
    }
    kept.known = false;
    stamp_directory_of(path, stamp);
    kept.folder = path;
    kept.folder_length = folder_length;
    kept.stamp = stamp;
    kept.known = true;
}

}  // namespace repair
