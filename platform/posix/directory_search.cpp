// The directory search. find_first_file reads every matching entry into a
// snapshot, sorted by name, and the search then hands the snapshot out one
// entry at a time, so renames in the directory meanwhile neither skip nor
// repeat a file. The record's handle owns the snapshot.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/directory_listing.h"
#include "platform/posix/host_path.h"
#include "platform/posix/name_match.h"
#include "platform/posix/syscalls.h"

namespace platform {

namespace {

using posix::syscalls;

// DOS error codes the search answers with.
constexpr int error_path_not_found = 3;
constexpr int error_no_more_files = 18;

struct found_entry {
    std::string name;
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::int32_t size = 0;
};

struct search_state {
    std::vector<found_entry> entries;
    std::size_t next = 0;
    // Every unfinished search is kept on a list, so that a search the program
    // never ends is still reachable (and not reported as a leak) at exit.
    search_state* previous = nullptr;
    search_state* following = nullptr;
};

search_state* unfinished = nullptr;

search_state* start_state() {
    auto* state = new search_state;
    state->following = unfinished;
    if (unfinished != nullptr) unfinished->previous = state;
    unfinished = state;
    return state;
}

void free_state(search_state* state) {
    if (state->previous != nullptr) state->previous->following = state->following;
    else unfinished = state->following;
    if (state->following != nullptr) state->following->previous = state->previous;
    delete state;
}

// DOS packs a local time into two words: hours, minutes, seconds / 2; and
// years since 1980, month, day. Times outside 1980..2107 are clamped.
void pack_dos_time(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1 January 1980
        return;
    }
    if (local.tm_year > 80 + 127) {
        time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// The entry as the search reports it, or false when the attribute mask
// leaves it out: hidden entries need attribute_hidden, directories
// attribute_directory; anything else than a regular file or a directory is
// never found.
bool describe_entry(const std::string& directory, const char* name, int attributes, found_entry& found) {
    const bool hidden = name[0] == '.';
    if (hidden && (attributes & attribute_hidden) == 0) return false;
    const std::string path = directory + (directory.back() == '/' ? "" : "/") + name;
    struct stat info;
    if (syscalls().stat(path.c_str(), &info) != 0) return false;
    const bool is_directory = S_ISDIR(info.st_mode);
    if (is_directory ? (attributes & attribute_directory) == 0 : !S_ISREG(info.st_mode)) return false;

    found.name = name;
    found.attribute = static_cast<std::uint8_t>(is_directory ? attribute_directory : attribute_archive);
    if (hidden) found.attribute |= attribute_hidden;
    if (posix::is_read_only(info)) found.attribute |= attribute_read_only;
    pack_dos_time(info.st_mtim.tv_sec, found.time, found.date);
    found.size = static_cast<std::int32_t>(
        std::min<off_t>(is_directory ? 0 : info.st_size, std::numeric_limits<std::int32_t>::max()));
    return true;
}

// Every entry of `directory` that matches; false when it cannot be read.
bool read_matches(const std::string& directory, const std::string& pattern, int attributes,
                  std::vector<found_entry>& entries) {
    const bool ok = posix::for_each_entry(directory, [&](const char* name) {
        if (!posix::name_matches_pattern(name, pattern)) return;
        found_entry found;
        if (describe_entry(directory, name, attributes, found)) entries.push_back(std::move(found));
    });
    std::sort(entries.begin(), entries.end(),
              [](const found_entry& a, const found_entry& b) { return a.name < b.name; });
    return ok;
}

void fill_record(const found_entry& found, search_record& record) {
    record.attribute = found.attribute;
    record.time = found.time;
    record.date = found.date;
    record.size = found.size;
    const std::size_t length = std::min(found.name.size(), sizeof record.name - 1);
    std::memcpy(record.name, found.name.data(), length);
    record.name[length] = '\0';
}

}  // namespace

int find_first_file(const char* pattern, int attributes, search_record* record) {
    if (record == nullptr) return error_no_more_files;
    find_close(record);
    if (pattern == nullptr) return error_path_not_found;
    std::string dos_directory;
    std::string name_pattern;
    posix::split_directory_and_name(pattern, dos_directory, name_pattern);
    std::string directory = ".";
    if (!dos_directory.empty() && !posix::host_path_of(dos_directory.c_str(), directory)) return error_path_not_found;

    std::vector<found_entry> entries;
    if (!read_matches(directory, name_pattern, attributes, entries)) return error_path_not_found;
    if (entries.empty()) return error_no_more_files;
    search_state* state = start_state();
    state->entries = std::move(entries);
    record->handle = state;
    return find_next_file(record);
}

int find_next_file(search_record* record) {
    if (record == nullptr || record->handle == nullptr) return error_no_more_files;
    auto* state = static_cast<search_state*>(record->handle);
    if (state->next >= state->entries.size()) {
        find_close(record);  // a finished search frees what it holds
        return error_no_more_files;
    }
    fill_record(state->entries[state->next++], *record);
    return 0;
}

void find_close(search_record* record) {
    if (record == nullptr || record->handle == nullptr) return;
    free_state(static_cast<search_state*>(record->handle));
    record->handle = nullptr;
}

}  // namespace platform
