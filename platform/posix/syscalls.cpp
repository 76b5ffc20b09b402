// The system-call table and its fault injection. Each default entry counts
// the call, fails it when a test has asked for that, and otherwise makes the
// real system call.
#include "platform/posix/syscalls.h"

#include "platform/shared/call_faults.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace platform::posix {

namespace {

// The count is taken from free_space, so it must stay the last enumerator of call: a kind added
// after it would have no slot in faults.
constexpr std::size_t call_kinds = static_cast<std::size_t>(call::free_space) + 1;

shared::call_faults<call_kinds> faults;

// Counts the call; true (and errno set) when it is to fail.
bool injected_failure(call which) {
    // The shared counter carries errors as unsigned long, and this callback narrows the chosen one
    // back to errno's int.
    return faults.fails(static_cast<std::size_t>(which), [](unsigned long error) { errno = static_cast<int>(error); });
}

int counted_open(const char* path, int flags, mode_t mode) {
    return injected_failure(call::open) ? -1 : real_open(path, flags, mode);
}
// An injected failure returns before the real close, so the descriptor is still open and still
// holds its lock. That is the case for which stream_close calls release_sharing_lock.
int counted_close(int fd) { return injected_failure(call::close) ? -1 : ::close(fd); }
ssize_t counted_read(int fd, void* buffer, std::size_t size) {
    return injected_failure(call::read) ? -1 : real_read(fd, buffer, size);
}
// Short counts and EINTR reach the caller as the system gives them; write_standard loops over
// both.
ssize_t counted_write(int fd, const void* buffer, std::size_t size) {
    return injected_failure(call::write) ? -1 : real_write(fd, buffer, size);
}
off_t counted_lseek(int fd, off_t offset, int whence) {
    return injected_failure(call::lseek) ? -1 : ::lseek(fd, offset, whence);
}
int counted_fsync(int fd) { return injected_failure(call::fsync) ? -1 : ::fsync(fd); }
int counted_ftruncate(int fd, off_t length) {
    return injected_failure(call::ftruncate) ? -1 : ::ftruncate(fd, length);
}
int counted_flock(int fd, int operation) { return injected_failure(call::flock) ? -1 : ::flock(fd, operation); }
// An injected EACCES or EAGAIN takes the path of a real conflict: take_sharing_lock turns either
// into EWOULDBLOCK.
int counted_lock_range(int fd, int command, struct flock* range) {
    return injected_failure(call::lock_range) ? -1 : ::fcntl(fd, command, range);
}
int counted_fstat(int fd, struct stat* info) { return injected_failure(call::fstat) ? -1 : ::fstat(fd, info); }
int counted_stat(const char* path, struct stat* info) {
    return injected_failure(call::stat) ? -1 : ::stat(path, info);
}
int counted_lstat(const char* path, struct stat* info) {
    return injected_failure(call::lstat) ? -1 : ::lstat(path, info);
}
int counted_rename(const char* from, const char* to, unsigned flags) {
    return injected_failure(call::rename) ? -1 : real_rename(from, to, flags);
}
int counted_link(const char* existing, const char* new_name) {
    return injected_failure(call::link) ? -1 : ::link(existing, new_name);
}
int counted_unlink(const char* path) { return injected_failure(call::unlink) ? -1 : ::unlink(path); }
DIR* counted_opendir(const char* path) { return injected_failure(call::opendir) ? nullptr : ::opendir(path); }
// Null means the end of the directory as well as a failure, and the end leaves errno alone. A
// caller can tell them apart only by setting errno to 0 before the call.
struct dirent* counted_readdir(DIR* directory) {
    return injected_failure(call::readdir) ? nullptr : ::readdir(directory);
}
int counted_closedir(DIR* directory) { return injected_failure(call::closedir) ? -1 : ::closedir(directory); }
char* counted_getcwd(char* buffer, std::size_t size) {
    return injected_failure(call::getcwd) ? nullptr : ::getcwd(buffer, size);
}

int counted_start_writeback(int fd) {
    if (injected_failure(call::start_writeback)) return -1;
#ifdef SYNC_FILE_RANGE_WRITE
    // Offset 0 with length 0 covers the file through to its end. This only starts the writing of
    // dirty pages and neither waits for them nor writes the file's metadata, so it cannot replace
    // fsync.
    return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    // Success, because an early start is only a help: -1 would make stream_start_writeback mark
    // the stream as failed.
    return 0;
#endif
}
// Failure is MAP_FAILED, not null. The length must be above 0, since mmap refuses an empty mapping
// with EINVAL; stream_view turns empty files away first.
void* counted_mmap(std::size_t length, int fd) {
    if (injected_failure(call::mmap)) return MAP_FAILED;
#ifdef MAP_POPULATE
    // Every page mapped at once, instead of a fault every few pages.
    return ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
#else
    return ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
#endif
}
int counted_munmap(void* address, std::size_t length) {
    return injected_failure(call::munmap) ? -1 : ::munmap(address, length);
}

int counted_syncfs(int fd) {
    if (injected_failure(call::syncfs)) return -1;
#ifdef __linux__
    return ::syncfs(fd);
#else
    (void)fd;
    // A failure, unlike the missing writeback above: success would tell the caller that data had
    // been synced when nothing was done.
    errno = ENOSYS;
    return -1;
#endif
}

int counted_read_mounts(std::string& text) {
    if (injected_failure(call::read_mounts)) return -1;
    // The open, reads and close here go straight to the system, so a whole reading counts as one
    // read_mounts and leaves the counts of open, read and close as they were.
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    text.clear();
    char buffer[4096];
    // Files in /proc give no useful size beforehand, so the text grows by up to 4096 bytes a turn
    // until a read returns 0.
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    // The close may overwrite errno, and the caller needs the one the failed read left.
    const int error = errno;
    ::close(fd);
    errno = error;
    // After a failed read, text may hold the first part of the table, so it is of use only when
    // this returns 0.
    return got < 0 ? -1 : 0;
}

int counted_fchown(int fd, uid_t owner, gid_t group) {
    return injected_failure(call::fchown) ? -1 : ::fchown(fd, owner, group);
}
int counted_fchmod(int fd, mode_t mode) { return injected_failure(call::fchmod) ? -1 : ::fchmod(fd, mode); }

ssize_t counted_fgetxattr(int fd, const char* name, void* value, std::size_t size) {
    if (injected_failure(call::fgetxattr)) return -1;
#ifdef __linux__
    return ::fgetxattr(fd, name, value, size);
#else
    (void)fd, (void)name, (void)value, (void)size;
    // Linux gives this same error for a file system without extended attributes, so callers can
    // treat both cases alike.
    errno = ENOTSUP;
    return -1;
#endif
}
int counted_fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
    if (injected_failure(call::fsetxattr)) return -1;
#ifdef __linux__
    return ::fsetxattr(fd, name, value, size, flags);
#else
    (void)fd, (void)name, (void)value, (void)size, (void)flags;
    errno = ENOTSUP;
    return -1;
#endif
}
int counted_fremovexattr(int fd, const char* name) {
    if (injected_failure(call::fremovexattr)) return -1;
#ifdef __linux__
    return ::fremovexattr(fd, name);
#else
    (void)fd, (void)name;
    errno = ENOTSUP;
    return -1;
#endif
}

int counted_free_space(const char* path, std::int64_t* bytes) {
    if (injected_failure(call::free_space)) return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000. Both are widened before the product, so it is formed in 64 bits
    // even where the fields are narrower.
    struct statvfs disk {};
    if (::statvfs(path, &disk) != 0) return -1;
    *bytes = static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
    return 0;
}

// The entries are matched by position to the members of syscall_table. Neighbours of one
// signature, such as counted_stat and counted_lstat, would change places without a compile error.
constexpr syscall_table default_table = {
    counted_open,  counted_close,     counted_read,  counted_write,  counted_lseek,   counted_fsync,
    counted_ftruncate, counted_flock, counted_lock_range, counted_fstat, counted_stat,   counted_lstat,   counted_rename,
    counted_link,  counted_unlink,    counted_opendir, counted_readdir, counted_closedir, counted_getcwd,
    counted_start_writeback, counted_mmap, counted_munmap, counted_syncfs, counted_read_mounts,
    counted_fchown, counted_fchmod, counted_fgetxattr, counted_fsetxattr, counted_fremovexattr,
    counted_free_space,
};

syscall_table table = default_table;

}  // namespace

// The reference is to the live table, so an entry replaced through it serves every later call
// until reset_syscalls.
syscall_table& syscalls() { return table; }

void reset_syscalls() {
    table = default_table;
    faults.reset();
}

// Differs from fail_once_after only in the last argument.
void fail_after(call which, int successes, int error) {
    faults.inject(static_cast<std::size_t>(which), successes, static_cast<unsigned long>(error), false);
}
void fail_once_after(call which, int successes, int error) {
    faults.inject(static_cast<std::size_t>(which), successes, static_cast<unsigned long>(error), true);
}

int call_count(call which) { return faults.count(static_cast<std::size_t>(which)); }

// The real_ functions pass no counter and no injected fault. The system reads mode only when flags
// can create a file (O_CREAT, O_TMPFILE); other callers pass 0.
int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t real_read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t real_write(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }

// Linux's rename that can refuse to replace. Other hosts fill this entry with
// their own (macOS: renamex_np with RENAME_EXCL); where there is none it
// fails with ENOSYS and the layer links and unlinks instead.
int real_rename(const char* from, const char* to, unsigned flags) {
    // AT_FDCWD on both sides resolves relative paths against the current directory, as plain
    // rename does. Flags of 0 replace an existing target; RENAME_NOREPLACE fails with EEXIST
    // instead.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

}  // namespace platform::posix
