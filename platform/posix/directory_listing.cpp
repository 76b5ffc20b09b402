/*
 * Walks one directory through the system-call table, handing over each name as it is read, so a
 * false result can follow names already delivered.
 */
#include "platform/posix/directory_listing.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>

#include "platform/posix/syscalls.h"

namespace platform::posix {

bool for_each_entry(const std::string& directory, const std::function<void(const char* name)>& each) {
    DIR* listing = syscalls().opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return false;
    bool ok = true;
    for (;;) {
        // Reset each round, since readdir returns null both at the end and on error, and only
        // errno differs.
        errno = 0;
        const dirent* entry = syscalls().readdir(listing);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        each(entry->d_name);
    }
    syscalls().closedir(listing);
    return ok;
}

}  // namespace platform::posix
