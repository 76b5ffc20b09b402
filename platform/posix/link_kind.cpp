// link_kind_of and link_count_of: whether a file is reached through a
// symbolic link or has further names, judged by lstat of the name itself;
// and that with the file's stamp.
#include <cerrno>
#include <string>

#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/file_stamp.h"
#include "platform/posix/host_path.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/failure_record.h"

namespace platform {

namespace {

// What lstat says of the path's name itself.
bool name_info_of(const char* path, struct stat& info) {
    std::string host;
    posix::entry_seen seen;
    if (!posix::host_path_of(path, host, seen)) return false;
    if (seen.state == posix::entry_seen::missing) {
        errno = ENOENT;  // for the failure that file_stamp_and_link_kind_of notes
        return false;
    }
    if (seen.state == posix::entry_seen::exists) {
        info = seen.info;  // what lstat said of the name
        return true;
    }
    return posix::syscalls().lstat(host.c_str(), &info) == 0;
}

}  // namespace

int link_kind_of(const char* path) {
    struct stat info {};
    if (!name_info_of(path, info)) return -1;
    if (S_ISLNK(info.st_mode)) return link_symbolic;
    if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) return link_hard;
    return link_single;
}

// The name's own lstat serves as the stamp unless it is a symbolic link,
// whose stamp is the stamp of the file it names.
int file_stamp_and_link_kind_of(const char* path, file_stamp* stamp) {
    struct stat info {};
    if (stamp == nullptr) return -1;
    if (!name_info_of(path, info)) return shared::path_failure(path);
    if (S_ISLNK(info.st_mode)) return file_stamp_of(path, stamp) == 0 ? link_symbolic : -1;
    *stamp = posix::stamp_of(info);
    return !S_ISDIR(info.st_mode) && info.st_nlink > 1 ? link_hard : link_single;
}

int link_count_of(const char* path) {
    struct stat info {};
    if (!name_info_of(path, info)) return -1;
    return static_cast<int>(info.st_nlink);
}

}  // namespace platform
