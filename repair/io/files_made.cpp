#include "repair/io/files_made.h"

#include <cstring>
#include <vector>

#include "platform/file_services.h"

namespace repair {
namespace {

// The paths noted, each ended by its zero: a few dozen bytes an area, where
// a list of path buffers would take 128 each. The journal's draft names the
// same files but cannot stand in for this list: the full disk that ends a
// run may be what kept its last entries from reaching the file.
std::vector<char> files_made;
bool files_kept = false;
bool removal_registered = false;

}  // namespace

void note_file_made(const char* path) {
    if (!removal_registered) {
        platform::at_program_end(remove_files_made);
        removal_registered = true;
    }
    files_made.insert(files_made.end(), path, path + std::strlen(path) + 1);
}

void keep_files_made() { files_kept = true; }

void discard_files_made() { files_kept = false; }

std::int64_t bytes_of_files_made(std::uint64_t device) {
    std::int64_t bytes = 0;
    for (std::size_t at = 0; at < files_made.size(); at += std::strlen(files_made.data() + at) + 1) {
        platform::file_stamp stamp;
        if (platform::file_stamp_of(files_made.data() + at, &stamp) == 0 && stamp.device == device)
            bytes += stamp.size;
    }
    return bytes;
}

void remove_files_made() {
    if (!files_kept) {
        for (std::size_t at = 0; at < files_made.size(); at += std::strlen(files_made.data() + at) + 1) {
            const char* path = files_made.data() + at;
            // A file noted twice (a .DIR that two areas name) is gone the second time.
            if (platform::file_access(path, platform::access_exists) == 0) platform::delete_file(path);
        }
    }
    files_made.clear();
    files_made.shrink_to_fit();
    files_kept = false;
}

}  // namespace repair
