// lock_byte and unlock_byte on POSIX: an open file description lock
// (F_OFD_SETLK) on a descriptor of the file's own. Unlike a classic fcntl
// lock it belongs to that descriptor, not to the process, so closing any
// other descriptor of the file during the run never drops it; and unlike
// flock it is a byte-range lock, the kind that Win32 programs under wine
// take too and that NFS clients pass to the server.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/host_path.h"
#include "platform/posix/mount_options.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/failure_record.h"

namespace platform {

namespace {

#ifdef F_OFD_SETLK
constexpr int set_lock_command = F_OFD_SETLK;
#else
// A host without them has only process-wide locks, which any close of the
// file would drop: the lock is refused as one the file system cannot take.
constexpr int set_lock_command = -1;
#endif

int take_lock(const char* path, std::int64_t offset, bool exclusive, byte_lock* lock, failure& kept_local) {
    using posix::syscalls;
    std::string host;
    if (lock == nullptr || path == nullptr || offset < 0) return lock_unavailable;
    lock->handle = -1;
    if (!posix::host_path_of(path, host)) return lock_open_failed;
    // A write lock needs a descriptor open for writing.
    const int fd = syscalls().open(host.c_str(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) return lock_open_failed;
    // As on DOS, a read-only file is not opened for writing, even by root.
    struct stat info;
    if (exclusive && (syscalls().fstat(fd, &info) != 0 || posix::is_read_only(info))) {
        syscalls().close(fd);
        errno = EACCES;
        return lock_open_failed;
    }
    // A lock that no other machine would see keeps out nothing.
    if (posix::locks_stay_local(fd, host, kept_local)) {
        syscalls().close(fd);
        return lock_unavailable;
    }
    struct flock range = {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = 1;
    range.l_pid = 0;  // open file description locks require 0
    if (set_lock_command < 0 || syscalls().lock_range(fd, set_lock_command, &range) != 0) {
        const int error = set_lock_command < 0 ? ENOLCK : errno;
        syscalls().close(fd);
        errno = error;
        return error == EAGAIN || error == EACCES ? lock_held_elsewhere : lock_unavailable;
    }
    lock->offset = offset;
    lock->handle = fd;
    return lock_taken;
}

}  // namespace

int lock_byte(const char* path, std::int64_t offset, bool exclusive, byte_lock* lock) {
    failure kept_local;
    const int result = take_lock(path, offset, exclusive, lock, kept_local);
    if (kept_local.cause == failure_cause::unknown) return shared::noted_lock_result(result, path);
    shared::note_failure(kept_local);
    return result;
}

void unlock_byte(byte_lock* lock) {
    if (lock == nullptr || lock->handle < 0) return;
    // Closing the lock's only descriptor releases the lock.
    posix::syscalls().close(static_cast<int>(lock->handle));
    lock->handle = -1;
}

}  // namespace platform
