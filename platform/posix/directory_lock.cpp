// lock_directory and unlock_directory: a non-blocking flock on a descriptor
// of the directory itself, so that no file is made for the lock and the
// kernel drops it when the process ends, however it ends.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>

#include "platform/file_services.h"
#include "platform/posix/host_path.h"
#include "platform/posix/syscalls.h"

namespace platform {

int lock_directory(const char* directory_path, bool exclusive, directory_lock* lock) {
    using posix::syscalls;
    std::string host;
    if (lock == nullptr || directory_path == nullptr || !posix::host_path_of(directory_path, host)) return -1;
    const int fd = syscalls().open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (syscalls().flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const bool held_elsewhere = errno == EWOULDBLOCK;
        syscalls().close(fd);
        return held_elsewhere ? 1 : -1;
    }
    lock->handle = fd;
    return 0;
}

void unlock_directory(directory_lock* lock) {
    if (lock == nullptr || lock->handle < 0) return;
    // Closing the only descriptor of the open directory releases its flock.
    posix::syscalls().close(static_cast<int>(lock->handle));
    lock->handle = -1;
}

}  // namespace platform
