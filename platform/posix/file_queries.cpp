// Questions about files by path: file_access, search_path_var,
// file_stamp_of, sync_file, disk_name_of, the file-system watch and
// sync_directory_of.
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/directory_spellings.h"
#include "platform/posix/file_stamp.h"
#include "platform/posix/host_path.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/code_page_437.h"
#include "platform/shared/dos_path.h"
#include "platform/shared/failure_record.h"
#include "platform/shared/name_match.h"
#include "platform/shared/path_search.h"

extern char** environ;

namespace platform {

namespace shared {

extern const char host_separator = '/';
extern const bool colon_separates_elements = true;

bool current_directory(std::string& directory) {
    char buffer[PATH_MAX + 1];
    if (posix::syscalls().getcwd(buffer, sizeof buffer) == nullptr) return false;
    directory = buffer;
    return true;
}

bool environment_value(const char* variable, std::string& value) {
    const std::string_view wanted(variable);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr) continue;
        const std::string_view name(*entry, static_cast<std::size_t>(equals - *entry));
        if (names_equal_ignoring_case(name, wanted)) {
            value = equals + 1;
            return true;
        }
    }
    return false;
}

}  // namespace shared

namespace {

using posix::syscalls;

bool stat_path(const char* path, struct stat& info) {
    std::string host;
    posix::entry_seen seen;
    if (!posix::host_path_of(path, host, seen)) return false;
    if (seen.state == posix::entry_seen::missing) {
        errno = ENOENT;
        return false;
    }
    if (seen.state == posix::entry_seen::exists) {
        info = seen.info;
        return true;
    }
    return syscalls().stat(host.c_str(), &info) == 0;
}

// The name on disk `on_disk` of the entry that `path` names, as the program
// spells it: a name that the path gives in code page 437 and the disk holds
// in UTF-8 comes back in code page 437, in the disk's letter case, so that
// it is still the name the program asked for, and finds the entry again.
std::string program_spelling_of(const char* path, const std::string& on_disk) {
    std::string directory;
    std::string given;
    shared::split_directory_and_name(path, directory, given);
    std::string spelled;
    if (given == on_disk || !shared::cp437_of_utf8(on_disk, spelled) || spelled == on_disk ||
        !shared::names_equal_ignoring_case(spelled, given))
        return on_disk;
    return spelled;
}

}  // namespace

int file_access(const char* path, int mode) {
    struct stat info;
    if (!stat_path(path, info)) return -1;
    if ((mode & access_write) != 0 && posix::is_read_only(info)) return -1;
    return 0;
}

int file_stamp_of(const char* path, file_stamp* stamp) {
    struct stat info;
    if (stamp == nullptr) return -1;
    if (!stat_path(path, info)) return shared::path_failure(path);
    *stamp = posix::stamp_of(info);
    return 0;
}

int host_path_text(const char* path, char* text, std::size_t size) {
    std::string host;
    if (text == nullptr || size == 0 || !posix::host_path_of(path, host)) return -1;
    if (host.empty() || host[0] != '/') {
        std::string directory;
        if (!shared::current_directory(directory)) return -1;
        host = host == "." ? directory : directory + "/" + host;
    }
    if (host.size() >= size) return -1;
    std::memcpy(text, host.c_str(), host.size() + 1);
    return 0;
}

int free_space_of(const char* path, std::int64_t* bytes) {
    std::string host;
    if (bytes == nullptr) return -1;
    if (!posix::host_path_of(path, host)) return shared::path_failure(path);
    if (syscalls().free_space(host.c_str(), bytes) != 0) return shared::path_failure(path);
    return 0;
}

// stat tells the identity with the rest.
int file_stamp_after_close(const char* path, const file_stamp&, file_stamp* stamp) {
    return file_stamp_of(path, stamp);
}

int sync_file(const char* path) {
    std::string host;
    if (!posix::host_path_of(path, host)) return shared::path_failure(path);
    const int fd = syscalls().open(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return shared::path_failure(path);
    const bool ok = syscalls().fsync(fd) == 0;
    if (!ok) shared::note_system_failure();
    if (syscalls().close(fd) != 0) {
        if (ok) shared::note_system_failure();
        return -1;
    }
    return ok ? 0 : -1;
}

// One at a time: the POSIX program syncs a whole file system where it can,
// and this serves only the files it cannot reach so.
std::size_t sync_files(const char* const* paths, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (sync_file(paths[i]) != 0) return i;
    return count;
}

int disk_name_of(const char* path, char* name, std::size_t name_size) {
    std::string host;
    posix::entry_seen seen;
    if (name == nullptr || name_size == 0) return -1;
    if (!posix::host_path_of(path, host, seen)) return shared::path_failure(path);
    const std::size_t slash = host.rfind('/');
    std::string last = host.substr(slash == std::string::npos ? 0 : slash + 1);
    // A file system that ignores case finds the entry under the spelling
    // asked for, which need not be the one on disk.
    if (seen.state == posix::entry_seen::exists && !last.empty())
        last = posix::on_disk_spelling(slash == std::string::npos ? std::string() : posix::host_directory_of(host),
                                       last, seen.info);
    last = program_spelling_of(path, last);
    if (last.empty() || last.size() >= name_size) {
        shared::note_failure({failure_cause::name_too_long});
        return -1;
    }
    std::memcpy(name, last.data(), last.size());
    name[last.size()] = '\0';
    return 0;
}

int watch_file_system(const char* directory_path, file_system_watch* watch) {
    std::string host;
    if (watch == nullptr) return -1;
    if (!posix::host_path_of(directory_path, host)) return shared::path_failure(directory_path);
#ifdef __linux__
    const int fd = syscalls().open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return shared::path_failure(directory_path);
    struct stat info;
    if (syscalls().fstat(fd, &info) != 0) {
        shared::note_system_failure();
        syscalls().close(fd);
        return -1;
    }
    watch->handle = fd;
    watch->device = static_cast<std::uint64_t>(info.st_dev);
    return 0;
#else
    shared::note_failure({failure_cause::not_supported});
    return -1;
#endif
}

int sync_watched_file_system(file_system_watch* watch) {
    if (watch == nullptr || watch->handle < 0) return -1;
    if (syscalls().syncfs(watch->handle) == 0) return 0;
    shared::note_system_failure();
    return -1;
}

void end_file_system_watch(file_system_watch* watch) {
    if (watch == nullptr || watch->handle < 0) return;
    syscalls().close(watch->handle);
    watch->handle = -1;
}

int sync_directory_of(const char* path) {
    std::string host;
    if (!posix::host_path_of(path, host)) return shared::path_failure(path);
    const std::string directory = posix::host_directory_of(host);
    const int fd = syscalls().open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return shared::path_failure(path);
    // A file system that cannot sync a directory says EINVAL: there is
    // nothing more to force there.
    const bool ok = syscalls().fsync(fd) == 0 || errno == EINVAL;
    if (!ok) shared::note_system_failure();
    syscalls().close(fd);
    return ok ? 0 : -1;
}

}  // namespace platform
