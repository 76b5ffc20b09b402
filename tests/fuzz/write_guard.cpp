/*
 * Puts checks in front of the system-call table's file-changing entries and passes calls on
 * through a copy of the table taken at installation. Calls that name a path go through
 * outside_error, which compares the folded path with the guarded root. Calls on a descriptor go
 * through require_writable, which looks in the set that checked_open fills and checked_close thins
 * out. Root, copy and set are globals without a lock, so calls must come from one thread at a
 * time.
 */
#include "tests/fuzz/write_guard.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/syscalls.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;
using platform::posix::syscall_table;
using platform::posix::syscalls;

std::string guarded_root;
syscall_table inner{};            // the entries the checks pass calls on to
std::set<int> writable;           // descriptors opened for writing below the root

// Empty when getcwd fails. A relative path then stays relative and does not match a root such as
// "/t".
std::string current_directory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// The path made absolute and folded, without a trailing separator.
std::string normal_absolute(const std::string& path, const std::string& directory) {
    fs::path full(path);
    if (full.is_relative()) full = fs::path(directory) / full;
    // "/t/a/../b/" folds to "/t/b/" and the loop leaves "/t/b"; "/" itself is kept, because the
    // loop stops at one character.
    std::string text = full.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

[[noreturn]] void refuse(const char* call, const char* path) {
    std::fprintf(stderr, "write guard: %s of \"%s\" outside \"%s\" (current directory \"%s\")\n", call, path,
                 guarded_root.c_str(), current_directory().c_str());
    std::abort();
}

// What a changing call on `path` may do: 0 to go ahead (below the root);
// otherwise the errno with which it fails untouched, because there is nothing
// outside for it to reach. Ends the process when there is.
int outside_error(const char* call, const char* path, bool creates) {
    const std::string directory = current_directory();
    if (lies_below(path, directory, guarded_root)) return 0;
    const std::string full = normal_absolute(path, directory);
    // A creating call needs only the directory that takes the new name: for "/x/new.dat" that is
    // "/x".
    const std::string reached = creates ? fs::path(full).parent_path().string() : full;
    struct stat info;
    // lstat does not follow a final symbolic link, so even a dangling link counts as an existing
    // entry.
    if (::lstat(reached.c_str(), &info) == 0) refuse(call, path);
    // Still the error of the failed lstat, so not 0, which callers read as leave to go ahead.
    return errno;
}

int checked_open(const char* path, int flags, mode_t mode) {
    // O_RDONLY with O_CREAT can still make a file, so these flags count as writing whatever the
    // access mode.
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0;
    if (writes) {
        if (const int error = outside_error("open", path, (flags & O_CREAT) != 0)) {
            errno = error;
            return -1;
        }
    }
    const int fd = inner.open(path, flags, mode);
    if (fd >= 0) {
        if (writes) {
            writable.insert(fd);
        } else {
            // The system reuses descriptor numbers; a stale entry for this one would let a
            // read-only descriptor pass require_writable.
            writable.erase(fd);
        }
    }
    return fd;
}

int checked_close(int fd) {
    writable.erase(fd);
    return inner.close(fd);
}

// A change through a descriptor is allowed on one opened for writing below the root.
void require_writable(const char* call, int fd) {
    // Descriptors opened before the guard, such as standard output, are not in the set, so a write
    // to them through the table ends the process too.
    if (writable.count(fd) == 0) refuse(call, ("descriptor " + std::to_string(fd)).c_str());
}

ssize_t checked_write(int fd, const void* buffer, std::size_t size) {
    require_writable("write", fd);
    return inner.write(fd, buffer, size);
}

int checked_ftruncate(int fd, off_t length) {
    require_writable("ftruncate", fd);
    return inner.ftruncate(fd, length);
}

int checked_fchown(int fd, uid_t owner, gid_t group) {
    require_writable("fchown", fd);
    return inner.fchown(fd, owner, group);
}

int checked_fchmod(int fd, mode_t mode) {
    require_writable("fchmod", fd);
    return inner.fchmod(fd, mode);
}

int checked_fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
    require_writable("fsetxattr", fd);
    return inner.fsetxattr(fd, name, value, size, flags);
}

int checked_fremovexattr(int fd, const char* name) {
    require_writable("fremovexattr", fd);
    return inner.fremovexattr(fd, name);
}

int checked_rename(const char* from, const char* to, unsigned flags) {
    // The source is checked as well, since a rename removes its name from there. The first error
    // found is the one reported.
    int error = outside_error("rename", from, false);
    if (error == 0) error = outside_error("rename", to, true);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return inner.rename(from, to, flags);
}

int checked_link(const char* existing, const char* new_name) {
    // A link to an outside file would let writes below the root reach it.
    int error = outside_error("link", existing, false);
    if (error == 0) error = outside_error("link", new_name, true);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return inner.link(existing, new_name);
}

int checked_unlink(const char* path) {
    if (const int error = outside_error("unlink", path, false)) {
        errno = error;
        return -1;
    }
    return inner.unlink(path);
}

}  // namespace

bool lies_below(const std::string& path, const std::string& directory, const std::string& root) {
    const std::string full = normal_absolute(path, directory);
    const std::string base = normal_absolute(root, "/");
    if (base == "/") return full != "/";
    // The separator after the prefix keeps "/t/ab/x" from passing as below "/t/a". The root "/" is
    // handled above because it already ends in one.
    return full.size() > base.size() && full.compare(0, base.size(), base) == 0 && full[base.size()] == '/';
}

void confine_writes_to(const std::string& root) {
    guarded_root = root;
    writable.clear();
    syscall_table& table = syscalls();
    // Copying the table again now would make inner point at the checks, which would then call
    // themselves without end. The new root and the emptied set apply even so.
    if (table.open == checked_open) return;
    inner = table;
    table.open = checked_open;
    table.close = checked_close;
    table.write = checked_write;
    table.ftruncate = checked_ftruncate;
    table.fchown = checked_fchown;
    table.fchmod = checked_fchmod;
    table.fsetxattr = checked_fsetxattr;
    table.fremovexattr = checked_fremovexattr;
    table.rename = checked_rename;
    table.link = checked_link;
    table.unlink = checked_unlink;
}

}  // namespace fuzz
