// Which mount holds a file, read from /proc/self/mountinfo, and whether its
// options keep byte-range locks on this machine. A mountinfo line is
//   36 35 98:0 /root /mnt/point rw,noatime master:1 - cifs //srv/share rw,nobrl
// its ID, its parent's, the device, the root of the mount in its file
// system, the mount point, the mount's options and optional fields, then
// after " - " the file system type, the source and the file system's own
// options, where the lock options stand.
#include "platform/posix/mount_options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/posix/syscalls.h"
#include "platform/shared/path_search.h"

namespace platform::posix {

namespace {

struct mount_entry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mount_point;
    std::string_view type;
    std::string_view options;  // the file system's own
};

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t end = line.find(' ');
        if (end != 0) fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos) break;
        line.remove_prefix(end + 1);
    }
    return fields;
}

// The kernel writes a space, tab, newline or backslash in a mount point as
// its three-digit octal code: "\040" for a space.
std::string unescaped(std::string_view field) {
    std::string text;
    for (std::size_t at = 0; at < field.size(); ++at) {
        const auto is_octal = [&](std::size_t i) { return i < field.size() && field[i] >= '0' && field[i] <= '7'; };
        if (field[at] == '\\' && is_octal(at + 1) && is_octal(at + 2) && is_octal(at + 3)) {
            text += static_cast<char>((field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 + (field[at + 3] - '0'));
            at += 3;
        } else {
            text += field[at];
        }
    }
    return text;
}

bool parse_device(std::string_view field, unsigned& major, unsigned& minor) {
    const std::string text(field);
    char* end = nullptr;
    major = static_cast<unsigned>(std::strtoul(text.c_str(), &end, 10));
    if (end == text.c_str() || *end != ':') return false;
    const char* minor_start = end + 1;
    minor = static_cast<unsigned>(std::strtoul(minor_start, &end, 10));
    return end != minor_start && *end == '\0';
}

bool parse_line(std::string_view line, mount_entry& entry) {
    const std::vector<std::string_view> fields = fields_of(line);
    std::size_t separator = 6;  // the optional fields come first
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 3 >= fields.size() || !parse_device(fields[2], entry.major, entry.minor)) return false;
    entry.mount_point = unescaped(fields[4]);
    entry.type = fields[separator + 1];
    entry.options = fields[separator + 3];
    return true;
}

bool has_option(std::string_view options, std::string_view wanted) {
    while (true) {
        const std::size_t end = options.find(',');
        if (options.substr(0, end) == wanted) return true;
        if (end == std::string_view::npos) return false;
        options.remove_prefix(end + 1);
    }
}

failure_cause local_locks_of(const mount_entry& mount) {
    // smb3 is the name cifs gives a share mounted as that type.
    if ((mount.type == "cifs" || mount.type == "smb3") && has_option(mount.options, "nobrl"))
        return failure_cause::locks_local_nobrl;
    if (mount.type == "nfs" || mount.type == "nfs4") {
        if (has_option(mount.options, "local_lock=posix")) return failure_cause::locks_local_posix;
        if (has_option(mount.options, "local_lock=all")) return failure_cause::locks_local_all;
    }
    return failure_cause::unknown;
}

// Whether the mount point is `path` or one of its ancestors.
bool holds(const std::string& mount_point, std::string_view path) {
    if (mount_point == "/") return !path.empty() && path[0] == '/';
    return path.substr(0, mount_point.size()) == mount_point &&
           (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

}  // namespace

failure_cause local_locks_in(std::string_view text, unsigned major, unsigned minor, std::string_view path) {
    // The file's device first, then the longest mount point that holds the path.
    struct rank {
        bool device = false;
        std::size_t held_length = 0;  // the mount point's length plus one, when it holds the path
        bool operator<=(const rank& other) const {
            return device != other.device ? !device : held_length <= other.held_length;
        }
    };
    rank best;
    failure_cause found = failure_cause::unknown;
    mount_entry entry;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!parse_line(line, entry)) continue;
        rank candidate;
        candidate.device = entry.major == major && entry.minor == minor;
        candidate.held_length = holds(entry.mount_point, path) ? entry.mount_point.size() + 1 : 0;
        if ((candidate.device || candidate.held_length > 0) && best <= candidate) {
            best = candidate;
            found = local_locks_of(entry);
        }
    }
    return found;
}

bool locks_stay_local(int fd, const std::string& host, failure& why) {
    struct stat info;
    std::string mounts;
    if (syscalls().fstat(fd, &info) != 0 || syscalls().read_mounts(mounts) != 0) return false;
    std::string path = host;
    std::string directory;
    if (path.empty() || path[0] != '/') {
        if (!shared::current_directory(directory)) return false;
        path = directory + "/" + path;
    }
    const failure_cause cause = local_locks_in(mounts, major(info.st_dev), minor(info.st_dev), path);
    if (cause == failure_cause::unknown) return false;
    const char* override_value = std::getenv("VELTRASK_LOCAL_LOCKS_OK");
    if (override_value != nullptr && std::strcmp(override_value, "1") == 0) return false;
    why = failure{cause};
    return true;
}

}  // namespace platform::posix
