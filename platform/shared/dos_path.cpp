/*
 * Turns the drive prefix of a DOS-form path into a host folder, and cuts a search pattern into
 * directory and name. Both jobs rest on the same prefix test, so they agree on what counts as a
 * drive.
 */
#include "platform/shared/dos_path.h"

#include "platform/shared/path_search.h"

namespace platform::shared {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool has_drive_prefix(std::string_view path) { return path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':'; }

drive_mapping map_drive(std::string_view path, char separator, std::string& host) {
    if (!has_drive_prefix(path)) return drive_mapping::none;
    // Clearing bit 0x20 turns 'd' (0x64) into 'D' (0x44); this holds only because the prefix test
    // has admitted letters alone.
    const char letter = static_cast<char>(path[0] & ~0x20);  // upper case
    const std::string variable = std::string("VELTRASK_DRIVE_") + letter;
    // Through the platform's own environment, which on Windows gives the
    // directory in the program's code page, as every other path it joins.
    std::string mapped;
    // A variable set to nothing counts as unmapped, and `host` is left untouched.
    if (!environment_value(variable.c_str(), mapped) || mapped.empty()) return drive_mapping::unmapped;
    const std::string_view rest = path.substr(2);
    if (rest.empty()) {
        host = std::move(mapped);
        return drive_mapping::mapped;
    }
    // Trailing separators go so that the join has just one: "C:\BBS\" with "D:X.EXE" gives
    // "C:\BBS\X.EXE".
    std::string_view root(mapped);
    while (!root.empty() && (root.back() == separator || root.back() == '/')) root.remove_suffix(1);
    host.assign(root);
    if (rest.front() != separator) host += separator;
    host += rest;
    return drive_mapping::mapped;
}

void split_directory_and_name(const char* path, std::string& directory, std::string& name) {
    const std::string_view text(path == nullptr ? "" : path);
    const std::size_t separator = text.find_last_of("\\/");
    std::size_t name_start = 0;
    if (separator != std::string_view::npos) {
        name_start = separator + 1;
    } else if (has_drive_prefix(text)) {
        // Without a separator the name starts after the colon.
        name_start = 2;
    }
    directory.assign(text.substr(0, name_start));
    name.assign(text.substr(name_start));
}

}  // namespace platform::shared
