#include "platform/posix/sharing_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"

namespace platform::posix {

namespace {

int set_range(int fd, short type) {
#ifdef F_OFD_SETLK
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = static_cast<off_t>(sharing_locks_end);
    range.l_pid = 0;  // open file description locks require 0
    return syscalls().lock_range(fd, F_OFD_SETLK, &range);
#else
    // macOS and the BSDs have no open file description locks, and flock
    // there would cover the board lock's byte on NFS and SMB. The stand-in
    // is not built for them: every lock is refused as one the file system
    // cannot take, as lock_byte refuses the board lock.
    (void)fd;
    (void)type;
    errno = ENOLCK;
    return -1;
#endif
}

// The errors with which an open for writing says only that this file may
// not be written (EPERM: an immutable file; ETXTBSY: a running program).
bool refused_writing(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

}  // namespace

int open_for_sharing_lock(const char* path, int flags, bool& writable) {
    writable = true;
    const int fd = syscalls().open(path, O_RDWR | flags, 0);
    if (fd >= 0 || !refused_writing(errno)) return fd;
    writable = false;
    return syscalls().open(path, O_RDONLY | flags, 0);
}

int take_sharing_lock(int fd, bool exclusive) {
    if (set_range(fd, exclusive ? F_WRLCK : F_RDLCK) == 0) return 0;
    if (errno == EACCES || errno == EAGAIN) errno = EWOULDBLOCK;
    return -1;
}

void release_sharing_lock(int fd) { set_range(fd, F_UNLCK); }

}  // namespace platform::posix
