/*
 * Answers DOS-style file searches from a list taken once, at the start. find_first_file gathers
 * all matches, sorts them and hangs them on the record's handle; find_next_file then copies out
 * one per call, so later changes in the directory do not disturb a running search. Reaching the
 * end, calling find_close or starting a new search with the same record frees the list. The
 * searches share one global list without a lock, so calls must not overlap between threads.
 */
#include "platform/shared/directory_snapshot.h"

#include <algorithm>
#include <cstring>

#include "platform/file_services.h"
#include "platform/shared/dos_path.h"

namespace platform {

namespace {

using shared::found_entry;

// DOS error codes the search answers with.
constexpr int error_path_not_found = 3;
constexpr int error_no_more_files = 18;

struct search_state {
    std::vector<found_entry> entries;
    std::size_t next = 0;
    // Every unfinished search is kept on a list, so that a search the program
    // never ends is still reachable (and not reported as a leak) at exit.
    search_state* previous = nullptr;
    search_state* following = nullptr;
};

search_state* unfinished = nullptr;

// New states go in at the head, so the head is the one state whose `previous` is null; free_state
// relies on this.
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

// A name too long for the record is cut to fit, and the terminating zero is always written. The
// handle is left alone.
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
    // The handle must be null or belong to an unfinished search on entry. Closing it first means
    // that every error return below leaves it null.
    find_close(record);
    if (pattern == nullptr) return error_path_not_found;
    std::string dos_directory;
    std::string name_pattern;
    shared::split_directory_and_name(pattern, dos_directory, name_pattern);

    std::vector<found_entry> entries;
    if (!shared::read_search_matches(dos_directory, name_pattern, attributes, entries)) return error_path_not_found;
    if (entries.empty()) return error_no_more_files;
    std::sort(entries.begin(), entries.end(),
              [](const found_entry& a, const found_entry& b) { return a.name < b.name; });
    // Allocated only once there is a match, so the first find_next_file below always has an entry
    // to give.
    search_state* state = start_state();
    state->entries = std::move(entries);
    record->handle = state;
    return find_next_file(record);
}

int find_next_file(search_record* record) {
    if (record == nullptr || record->handle == nullptr) return error_no_more_files;
    auto* state = static_cast<search_state*>(record->handle);
    if (state->next >= state->entries.size()) {
        // This also nulls the handle, so further calls keep answering error_no_more_files.
        find_close(record);  // a finished search frees what it holds
        return error_no_more_files;
    }
    fill_record(state->entries[state->next++], *record);
    return 0;
}

// May be called repeatedly on one record. A copy of the record shares the same state, so only one
// of them may end the search.
void find_close(search_record* record) {
    if (record == nullptr || record->handle == nullptr) return;
    free_state(static_cast<search_state*>(record->handle));
    record->handle = nullptr;
}

namespace shared {

// Clamps to the years 1980 to 2107, which seven bits can count. 15 March 2024, 13:45:31 packs to
// time 0x6DAF and date 0x586F; the odd second is lost, as seconds are stored halved.
void pack_dos_time(const std::tm* local, std::uint16_t& time, std::uint16_t& date) {
    if (local == nullptr || local->tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1 January 1980
        return;
    }
    if (local->tm_year > 80 + 127) {
        // The last moment the format holds: 31 December 2107, 23:59:58.
        time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<std::uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
    date = static_cast<std::uint16_t>(((local->tm_year - 80) << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
}

}  // namespace shared

}  // namespace platform
