// The system-call seam of the POSIX file services. Every system call the
// layer makes goes through one table of function pointers, so a test can put
// a failing stand-in in the place of any of them.
//
// Two ways to use it from a test:
//
// 1. Fault injection by count (the usual way):
//
//        using platform::posix::call;
//        platform::posix::fail_after(call::write, 2, ENOSPC);
//        // the next two write(2) calls of the layer go through, the third
//        // and every later one fails with ENOSPC.
//        platform::posix::fail_once_after(call::rename, 0, EIO);
//        // only the next renameat2 fails; later ones go through.
//        ...
//        platform::posix::reset_for_tests();  // in TearDown (test_reset.h)
//
//    call_count(which) tells how many times the layer has made a call since
//    the last reset, which helps to find the N of a scenario.
//
// 2. Pointer swapping, for a stand-in with behaviour of its own (a short
//    write, a failure that depends on the path):
//
//        platform::posix::syscalls().write = [](int, const void*, std::size_t) -> ssize_t {
//            errno = EIO;
//            return -1;
//        };
//
//    reset_syscalls() puts the real calls back. A stand-in that wants to pass
//    a call through calls the matching real_* function below. Calls made
//    through a swapped-in entry are not counted by call_count, and
//    fail_after does not reach them.
//
// Only the POSIX layer's own calls go through the table; the test framework
// and the C library's stdio are not affected. A failure makes the call
// return -1 (a null pointer for opendir, readdir and getcwd) with errno set
// to the chosen value, exactly as the failing system call would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::posix {

struct syscall_table {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    ssize_t (*write)(int fd, const void* buffer, std::size_t size);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*flock)(int fd, int operation);
    // fcntl(fd, command, range) for the byte-range lock commands
    // (F_OFD_SETLK and its kin).
    int (*lock_range)(int fd, int command, struct flock* range);
    int (*fstat)(int fd, struct stat* info);
    int (*stat)(const char* path, struct stat* info);
    int (*lstat)(const char* path, struct stat* info);
    // renameat2(AT_FDCWD, from, AT_FDCWD, to, flags); the layer always passes
    // RENAME_NOREPLACE.
    int (*rename)(const char* from, const char* to, unsigned flags);
    int (*link)(const char* existing, const char* new_name);
    int (*unlink)(const char* path);
    DIR* (*opendir)(const char* path);
    struct dirent* (*readdir)(DIR* directory);
    int (*closedir)(DIR* directory);
    char* (*getcwd)(char* buffer, std::size_t size);
    // Starts writing the file's dirty pages to disk without waiting (Linux's
    // sync_file_range with SYNC_FILE_RANGE_WRITE; 0 and nothing done elsewhere).
    int (*start_writeback)(int fd);
    void* (*mmap)(std::size_t length, int fd);  // a whole-file, read-only, shared mapping
    int (*munmap)(void* address, std::size_t length);
    // Syncs the file system holding the descriptor's file (Linux's syncfs;
    // fails with ENOSYS elsewhere).
    int (*syncfs)(int fd);
    // Reads the process's mount table (Linux's /proc/self/mountinfo) whole
    // into `text`: 0, or -1 with errno where there is none.
    int (*read_mounts)(std::string& text);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    // Extended attributes of an open file (Linux's fgetxattr, fsetxattr and
    // fremovexattr; they fail with ENOTSUP elsewhere).
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
    // The bytes free to an unprivileged user on the file system holding
    // `path` (statvfs's f_bavail blocks of f_frsize bytes).
    int (*free_space)(const char* path, std::int64_t* bytes);
};

// The table the layer calls through. Tests may replace entries.
syscall_table& syscalls();

// Puts every real call back and clears every injected failure and every
// count. It resets the table only: between tests, reset_for_tests()
// (test_reset.h) also forgets what the layer learned through the table.
void reset_syscalls();

// One name per table entry, for fail_after and call_count.
enum class call {
    open, close, read, write, lseek, fsync, ftruncate, flock, lock_range, fstat, stat, lstat,
    rename, link, unlink, opendir, readdir, closedir, getcwd, start_writeback, mmap, munmap, syncfs, read_mounts,
    fchown, fchmod, fgetxattr, fsetxattr, fremovexattr,
    free_space,
};

// Lets `successes` more calls of `which` through, then makes every later one
// fail with `error`. A failing mmap returns MAP_FAILED. Replaces an earlier injection for the same call.
void fail_after(call which, int successes, int error);
// The same, but only the one call fails; the calls after it go through again.
void fail_once_after(call which, int successes, int error);
// How many times the layer has made the call since the last reset (failed
// ones included).
int call_count(call which);

// The real calls, for stand-ins that pass a call through.
int real_open(const char* path, int flags, mode_t mode);
ssize_t real_read(int fd, void* buffer, std::size_t size);
ssize_t real_write(int fd, const void* buffer, std::size_t size);
int real_rename(const char* from, const char* to, unsigned flags);

}  // namespace platform::posix
