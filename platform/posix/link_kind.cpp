// link_kind_of: whether a file is reached through a symbolic link or has
// further names, judged by lstat of the name itself.
#include <string>

#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/host_path.h"
#include "platform/posix/syscalls.h"

namespace platform {

int link_kind_of(const char* path) {
    std::string host;
    posix::entry_seen seen;
    if (!posix::host_path_of(path, host, seen) || seen.state == posix::entry_seen::missing) return -1;
    struct stat info {};
    if (seen.state == posix::entry_seen::exists) {
        info = seen.info;  // what lstat said of the name
    } else if (posix::syscalls().lstat(host.c_str(), &info) != 0) {
        return -1;
    }
    if (S_ISLNK(info.st_mode)) return link_symbolic;
    if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) return link_hard;
    return link_single;
}

}  // namespace platform
