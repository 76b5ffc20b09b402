// Path translation: separators, drive mapping, and the case-blind lookup of
// each component.
#include "platform/posix/host_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/directory_spellings.h"
#include "platform/posix/syscalls.h"

namespace platform::posix {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool has_drive_prefix(std::string_view path) { return path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':'; }

// Separators and drive mapping; no lookup yet.
bool host_syntax_of(const char* path, std::string& host) {
    std::string text(path);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    if (!has_drive_prefix(text)) {
        host = std::move(text);
        return true;
    }
    const char letter = static_cast<char>(text[0] & ~0x20);  // upper case
    const std::string variable = std::string("VELTRASK_DRIVE_") + letter;
    const char* mapped = std::getenv(variable.c_str());
    if (mapped == nullptr || mapped[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    const std::string_view rest = std::string_view(text).substr(2);
    if (rest.empty()) {
        host = mapped;
        return true;
    }
    std::string root(mapped);
    while (!root.empty() && root.back() == '/') root.pop_back();
    host = root;
    if (rest.front() != '/') host += '/';
    host += rest;
    return true;
}

void append_component(std::string& path, std::string_view component) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += component;
}

}  // namespace

bool host_path_of(const char* path, std::string& host) {
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    std::string given;
    if (!host_syntax_of(path, given)) return false;

    std::string resolved;
    if (given.front() == '/') resolved = "/";
    bool beyond_existing = false;  // once a component is missing, the rest are taken as given
    std::size_t start = 0;
    while (start < given.size()) {
        std::size_t end = given.find('/', start);
        if (end == std::string::npos) end = given.size();
        const std::string_view component = std::string_view(given).substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        if (beyond_existing || component == "." || component == "..") {
            append_component(resolved, component);
            continue;
        }
        std::string exact = resolved;
        append_component(exact, component);
        struct stat info;
        if (syscalls().lstat(exact.c_str(), &info) == 0) {
            resolved = std::move(exact);
            continue;
        }
        const std::string match = errno == ENOENT ? case_blind_match(resolved, component) : std::string();
        if (match.empty()) {
            beyond_existing = true;
            append_component(resolved, component);
        } else {
            append_component(resolved, match);
        }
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

void split_directory_and_name(const char* path, std::string& directory, std::string& name) {
    const std::string_view text(path == nullptr ? "" : path);
    const std::size_t separator = text.find_last_of("\\/");
    std::size_t name_start = 0;
    if (separator != std::string_view::npos) {
        name_start = separator + 1;
    } else if (has_drive_prefix(text)) {
        name_start = 2;
    }
    directory.assign(text.substr(0, name_start));
    name.assign(text.substr(name_start));
}

}  // namespace platform::posix
