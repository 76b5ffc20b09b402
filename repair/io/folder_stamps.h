// The stamp of the folder a file lies in, kept for the next file of the
// same folder: a scan of many areas whose .DIR files share a folder asks
// the system for that folder's stamp once for each run of them, not once an
// area. The stamp tells which folder it is (for the syncs of the folders
// changed), and a folder's path names the same one for the whole scan
// unless another program moves it, which the check before the swap finds
// by the files themselves.
#pragma once

#include <cstddef>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"

namespace repair {

struct folder_stamps {
    path_buffer folder;  // the last folder stamped, as its files' paths spell it
    std::size_t folder_length = 0;
    platform::file_stamp stamp;
    bool known = false;
};

// The stamp of the folder that holds the file at `path`, as
// stamp_directory_of gives it: taken afresh unless `kept` holds the same
// folder's, and then kept. A failure is a read error of the file.
void stamp_folder_of(folder_stamps& kept, const path_buffer& path, platform::file_stamp& stamp);

}  // namespace repair
