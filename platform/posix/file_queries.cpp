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
#include "platform/posix/file_stamp.h"
#include "platform/posix/host_path.h"
#include "platform/posix/name_match.h"
#include "platform/posix/syscalls.h"

extern char** environ;

namespace platform {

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

// The value of the environment variable whose name equals `variable`
// ignoring ASCII case (the first such); nullptr when there is none.
const char* environment_value(const char* variable) {
    const std::string_view wanted(variable);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr) continue;
        const std::string_view name(*entry, static_cast<std::size_t>(equals - *entry));
        if (posix::names_equal_ignoring_case(name, wanted)) return equals + 1;
    }
    return nullptr;
}

// Puts head + joiner + name into result if it fits, and tests it with
// file_access mode 0. A candidate that would not fit is skipped.
bool try_candidate(std::string_view head, const char* joiner, const char* name, char* result,
                   std::size_t result_size) {
    const std::size_t joiner_length = std::strlen(joiner);
    const std::size_t name_length = std::strlen(name);
    const std::size_t length = head.size() + joiner_length + name_length;
    if (length >= result_size) return false;
    char* out = result;
    std::memcpy(out, head.data(), head.size());
    out += head.size();
    std::memcpy(out, joiner, joiner_length);
    out += joiner_length;
    std::memcpy(out, name, name_length);
    out[name_length] = '\0';
    if (file_access(result, access_exists) == 0) return true;
    result[0] = '\0';
    return false;
}

bool names_a_place_itself(const char* name) {
    return name[0] == '\\' || name[0] == '/' || name[0] == '.' || (name[0] != '\0' && name[1] == ':');
}

// Step 1: the current directory.
bool found_in_current_directory(const char* name, char* result, std::size_t result_size) {
    if (file_access(name, access_exists) != 0) return false;
    if (names_a_place_itself(name)) return try_candidate(name, "", "", result, result_size);
    char directory[PATH_MAX + 1];
    if (syscalls().getcwd(directory, sizeof directory) == nullptr) return false;
    const std::string_view head(directory);
    const bool has_separator = !head.empty() && (head.back() == '/' || head.back() == '\\');
    return try_candidate(head, has_separator ? "" : "/", name, result, result_size);
}

// Where the element that starts at `text` ends: at ';', or at ':' unless
// that ':' is the element's second character (a drive letter's).
std::size_t element_length(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0' && text[length] != ';' && !(text[length] == ':' && length != 1)) ++length;
    return length;
}

}  // namespace

int file_access(const char* path, int mode) {
    struct stat info;
    if (!stat_path(path, info)) return -1;
    if ((mode & access_write) != 0 && posix::is_read_only(info)) return -1;
    return 0;
}

void search_path_var(const char* name, const char* variable, char* result, std::size_t result_size) {
    if (result == nullptr || result_size == 0) return;
    result[0] = '\0';
    if (name == nullptr || name[0] == '\0') return;
    if (found_in_current_directory(name, result, result_size)) return;
    if (variable == nullptr) return;
    const char* value = environment_value(variable);
    if (value == nullptr) return;
    for (const char* element = value; *element != '\0';) {
        const std::size_t length = element_length(element);
        if (length > 0) {
            const char last = element[length - 1];
            const bool has_separator = last == '\\' || last == '/' || last == ':';
            if (try_candidate(std::string_view(element, length), has_separator ? "" : "\\", name, result,
                              result_size)) {
                return;
            }
        }
        element += length;
        if (*element != '\0') ++element;  // the separator
    }
}

int file_stamp_of(const char* path, file_stamp* stamp) {
    struct stat info;
    if (stamp == nullptr || !stat_path(path, info)) return -1;
    *stamp = posix::stamp_of(info);
    return 0;
}

int sync_file(const char* path) {
    std::string host;
    if (!posix::host_path_of(path, host)) return -1;
    const int fd = syscalls().open(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    const bool ok = syscalls().fsync(fd) == 0;
    const bool closed = syscalls().close(fd) == 0;
    return ok && closed ? 0 : -1;
}

int disk_name_of(const char* path, char* name, std::size_t name_size) {
    std::string host;
    if (name == nullptr || name_size == 0 || !posix::host_path_of(path, host)) return -1;
    const std::size_t slash = host.rfind('/');
    const std::string_view last = std::string_view(host).substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.empty() || last.size() >= name_size) return -1;
    std::memcpy(name, last.data(), last.size());
    name[last.size()] = '\0';
    return 0;
}

int watch_file_system(const char* directory_path, file_system_watch* watch) {
    std::string host;
    if (watch == nullptr || !posix::host_path_of(directory_path, host)) return -1;
#ifdef __linux__
    const int fd = syscalls().open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct stat info;
    if (syscalls().fstat(fd, &info) != 0) {
        syscalls().close(fd);
        return -1;
    }
    watch->handle = fd;
    watch->device = static_cast<std::uint64_t>(info.st_dev);
    return 0;
#else
    return -1;
#endif
}

int sync_watched_file_system(file_system_watch* watch) {
    if (watch == nullptr || watch->handle < 0) return -1;
    return syscalls().syncfs(watch->handle) == 0 ? 0 : -1;
}

void end_file_system_watch(file_system_watch* watch) {
    if (watch == nullptr || watch->handle < 0) return;
    syscalls().close(watch->handle);
    watch->handle = -1;
}

int sync_directory_of(const char* path) {
    std::string host;
    if (!posix::host_path_of(path, host)) return -1;
    const std::string directory = posix::host_directory_of(host);
    const int fd = syscalls().open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A file system that cannot sync a directory says EINVAL: there is
    // nothing more to force there.
    const bool ok = syscalls().fsync(fd) == 0 || errno == EINVAL;
    syscalls().close(fd);
    return ok ? 0 : -1;
}

}  // namespace platform
