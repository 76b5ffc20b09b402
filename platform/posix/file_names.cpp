// Changes to directory entries: rename_file, which never replaces, and
// delete_file, which refuses read-only files and files in use.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <stdio.h>  // RENAME_NOREPLACE
#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/directory_spellings.h"
#include "platform/posix/host_path.h"
#include "platform/posix/sharing_lock.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/failure_record.h"

namespace platform {

namespace {

using posix::syscalls;

// The errors with which a rename that must not replace says the kernel or
// the file system cannot do it (EPERM: a sandbox that forbids the call).
bool rename_unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

// The second way not to replace: link refuses an existing name.
int link_and_unlink(const char* from, const char* to) {
    if (syscalls().link(from, to) != 0) return -1;
    if (syscalls().unlink(from) != 0) {
        const int error = errno;
        syscalls().unlink(to);  // back to the one name it had
        errno = error;
        return -1;
    }
    return 0;
}

int rename_entry(const char* old_path, const char* new_path) {
    std::string from;
    std::string to;
    posix::entry_seen from_seen;
    posix::entry_seen to_seen;
    if (!posix::host_path_of(old_path, from, from_seen) || !posix::host_path_of(new_path, to, to_seen)) return -1;
    struct stat info;
    if (from_seen.state == posix::entry_seen::missing ||
        (from_seen.state == posix::entry_seen::unknown && syscalls().lstat(from.c_str(), &info) != 0)) {
        errno = ENOENT;
        return -1;
    }
    // The lookup resolves new_path to any entry that matches it ignoring
    // case, so this finds "extended.dat" where EXTENDED.DAT is asked for.
    // A stale entry that the listing does not hold takes no name: the
    // rename's own test (RENAME_NOREPLACE, link) still guards the target.
    if ((to_seen.state == posix::entry_seen::exists && !posix::listing_lacks(to, to_seen.info)) ||
        (to_seen.state == posix::entry_seen::unknown && syscalls().lstat(to.c_str(), &info) == 0 &&
         !posix::listing_lacks(to, info))) {
        errno = EEXIST;
        return -1;
    }
    const bool renamed = syscalls().rename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0 ||
                         (rename_unsupported(errno) && link_and_unlink(from.c_str(), to.c_str()) == 0);
    if (!renamed) return -1;
    posix::note_entry_renamed(from, to);
    return 0;
}

// A file counts as in use when another open of it holds a sharing lock: the
// exclusive probe below cannot be had then. The probe is held until the
// entry is gone, so no open can take a lock in between. A file this process
// has open as a stream counts as in use too, as it does on DOS. Where the
// file may not be written by this process, the probe can only read, and
// its read lock finds only the streams that deny others.
int delete_entry(const char* path) {
    std::string host;
    if (!posix::host_path_of(path, host)) return -1;
    struct stat info;
    if (syscalls().lstat(host.c_str(), &info) != 0) return -1;
    if (S_ISDIR(info.st_mode) || posix::is_read_only(info)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
        return -1;
    }
    // A file that cannot be opened for the probe (no read permission, a
    // dangling link) cannot hold a lock that anyone would see.
    bool writable = false;
    const int probe = posix::open_for_sharing_lock(host.c_str(), O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, writable);
    if (probe >= 0 && posix::take_sharing_lock(probe, writable) != 0 && errno == EWOULDBLOCK) {
        syscalls().close(probe);
        errno = EWOULDBLOCK;
        return -1;
    }
    const int result = syscalls().unlink(host.c_str());
    const int error = errno;
    if (probe >= 0) syscalls().close(probe);
    if (result != 0) {
        errno = error;
        return -1;
    }
    posix::note_entry_removed(host);
    return 0;
}

}  // namespace

int rename_file(const char* old_path, const char* new_path) {
    return rename_entry(old_path, new_path) == 0 ? 0 : shared::paths_failure(old_path, new_path);
}

int delete_file(const char* path) { return delete_entry(path) == 0 ? 0 : shared::path_failure(path); }

}  // namespace platform
