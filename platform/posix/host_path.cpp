// Path translation: separators, drive mapping, and the case-blind lookup of
// each component.
#include "platform/posix/host_path.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/posix/directory_spellings.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/dos_path.h"

#include <sys/stat.h>

namespace platform::posix {

namespace {

// Separators and drive mapping; no lookup yet.
bool host_syntax_of(const char* path, std::string& host) {
    std::string text(path);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    switch (shared::map_drive(text, '/', host)) {
    case shared::drive_mapping::none:
        host = std::move(text);
        return true;
    case shared::drive_mapping::mapped:
        return true;
    case shared::drive_mapping::unmapped:
        break;
    }
    errno = ENOENT;
    return false;
}

void append_component(std::string& path, std::string_view component) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += component;
}

// Resolves one component below `resolved`: the entry of exactly that
// spelling, else its case-blind match (or its code page 437 spelling's),
// else the spelling a new entry gets, and for every later component the
// spelling given.
void resolve_component(std::string& resolved, std::string_view component, bool& beyond_existing,
                       entry_seen& seen) {
    seen.state = entry_seen::unknown;
    if (beyond_existing || component == "." || component == "..") {
        append_component(resolved, component);
        if (beyond_existing) seen.state = entry_seen::missing;
        return;
    }
    std::string exact = resolved;
    append_component(exact, component);
    if (syscalls().lstat(exact.c_str(), &seen.info) == 0) {
        resolved = std::move(exact);
        if (!S_ISLNK(seen.info.st_mode)) seen.state = entry_seen::exists;
        return;
    }
    const bool absent = errno == ENOENT;
    const std::string match = absent ? case_blind_match(resolved, component) : std::string();
    if (match.empty()) {
        beyond_existing = true;
        append_component(resolved, absent ? spelling_of_new_entry(resolved, component) : std::string(component));
        if (absent) seen.state = entry_seen::missing;
    } else {
        append_component(resolved, match);
    }
}

// The last directory resolved whose every component exists: a run names the
// files of one directory one after the other, and each then costs a lookup
// of its own name only.
struct resolved_directory {
    std::string given;     // the directory part of a path, with its final '/'
    std::string resolved;  // what it resolved to
    bool known = false;
};
resolved_directory last_directory;

}  // namespace

void forget_resolved_directories() { last_directory = {}; }

bool host_path_of(const char* path, std::string& host) {
    entry_seen seen;
    return host_path_of(path, host, seen);
}

bool host_path_of(const char* path, std::string& host, entry_seen& seen) {
    seen.state = entry_seen::unknown;
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    std::string given;
    if (!host_syntax_of(path, given)) return false;

    const std::size_t last_slash = given.find_last_of('/');
    const std::size_t name_start = last_slash == std::string::npos ? 0 : last_slash + 1;
    std::string resolved;
    bool beyond_existing = false;  // once a component is missing, the rest are taken as given
    std::size_t start = 0;
    if (name_start > 0 && last_directory.known && given.compare(0, name_start, last_directory.given) == 0 &&
        last_directory.given.size() == name_start) {
        resolved = last_directory.resolved;
        start = name_start;
    } else if (given.front() == '/') {
        resolved = "/";
    }
    while (start < given.size()) {
        if (start == name_start && name_start > 0 && !beyond_existing) {
            last_directory.given.assign(given, 0, name_start);
            last_directory.resolved = resolved;
            last_directory.known = true;
        }
        std::size_t end = given.find('/', start);
        if (end == std::string::npos) end = given.size();
        const std::string_view component = std::string_view(given).substr(start, end - start);
        start = end + 1;
        seen.state = entry_seen::unknown;  // only the last component's counts
        if (!component.empty()) resolve_component(resolved, component, beyond_existing, seen);
    }
    if (given.back() == '/' && !resolved.empty() && resolved.back() != '/') resolved += '/';
    if (resolved.empty()) resolved.assign(1, '.');  // "./" and the like
    host = std::move(resolved);
    return true;
}

std::string host_directory_of(const std::string& host) {
    std::string directory = host;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    const std::size_t slash = directory.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return directory.substr(0, slash);
}

}  // namespace platform::posix
