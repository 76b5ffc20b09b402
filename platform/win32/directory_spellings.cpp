#include "platform/win32/directory_spellings.h"

#include <windows.h>

#include <algorithm>
#include <list>
#include <vector>

#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform::win32 {

namespace {

struct listed_entry {
    std::wstring name;
    std::wstring alias;  // the 8.3 name, where it has one
};

struct listed_folder {
    std::wstring full;   // the folder's full path, which keys it
    FILETIME written{};  // its last-write time as the listing found it
    std::vector<listed_entry> entries;
};

// A few folders, the most recently used first.
constexpr std::size_t folders_kept = 8;
std::list<listed_folder> folders;

bool same_name(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The folder's last-write time: a change of any of its entries moves it.
bool written_time_of(const std::wstring& full, FILETIME& written) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(full.c_str(), GetFileExInfoStandard, &data)) return false;
    written = data.ftLastWriteTime;
    return true;
}

bool list_folder(listed_folder& folder) {
    if (!written_time_of(folder.full, folder.written)) return false;
    folder.entries.clear();
    const bool rooted = folder.full.back() == L'\\' || folder.full.back() == L':';
    WIN32_FIND_DATAW found;
    const HANDLE search = syscalls().find_first_file((folder.full + (rooted ? L"*" : L"\\*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do folder.entries.push_back({found.cFileName, found.cAlternateFileName});
    while (syscalls().find_next_file(search, &found));
    syscalls().find_close(search);
    return true;
}

const listed_entry* entry_named(const listed_folder& folder, const std::wstring& name) {
    for (const listed_entry& entry : folder.entries)
        if (same_name(entry.name, name) || same_name(entry.alias, name)) return &entry;
    return nullptr;
}

// The kept listing of the folder with full path `full`, moved to the front;
// nullptr when none is kept.
listed_folder* kept_folder(const std::wstring& full) {
    const auto kept = std::find_if(folders.begin(), folders.end(),
                                   [&](const listed_folder& folder) { return same_name(folder.full, full); });
    if (kept == folders.end()) return nullptr;
    folders.splice(folders.begin(), folders, kept);
    return &folders.front();
}

// The kept folder that holds the entry at `host`, and the entry's name.
listed_folder* folder_of_entry(const std::wstring& host, std::wstring& name) {
    std::wstring full;
    if (!full_path_of(host, full)) return nullptr;
    const std::size_t slash = full.find_last_of(L"\\");
    if (slash == std::wstring::npos) return nullptr;
    name = full.substr(slash + 1);
    return kept_folder(host_directory_of(full));
}

// After the layer's own change: the folder's new time, so the change does
// not count as another program's; a folder that cannot tell it is dropped.
void take_new_time(listed_folder& folder) {
    if (written_time_of(folder.full, folder.written)) return;
    folders.remove_if([&](const listed_folder& kept) { return &kept == &folder; });
}

void remove_entry(listed_folder& folder, const std::wstring& name) {
    std::erase_if(folder.entries, [&](const listed_entry& entry) { return same_name(entry.name, name); });
}

}  // namespace

bool listed_spelling(const std::wstring& folder_path, const std::wstring& name, std::wstring& spelling) {
    std::wstring full;
    if (!full_path_of(folder_path, full)) return false;
    listed_folder* folder = kept_folder(full);
    bool fresh = false;
    if (folder != nullptr) {
        FILETIME now;
        if (!written_time_of(full, now)) return false;
        fresh = CompareFileTime(&now, &folder->written) != 0;
    } else {
        if (folders.size() == folders_kept) folders.pop_back();
        folders.push_front({full, {}, {}});
        folder = &folders.front();
        fresh = true;
    }
    if (fresh && !list_folder(*folder)) {
        folders.pop_front();
        return false;
    }
    const listed_entry* entry = entry_named(*folder, name);
    if (entry == nullptr && !fresh) {
        if (!list_folder(*folder)) {
            folders.pop_front();
            return false;
        }
        entry = entry_named(*folder, name);
    }
    if (entry == nullptr) return false;
    spelling = entry->name;
    return true;
}

void note_entry_added(const std::wstring& host) {
    std::wstring name;
    listed_folder* folder = folder_of_entry(host, name);
    if (folder == nullptr) return;
    remove_entry(*folder, name);
    folder->entries.push_back({name, {}});
    take_new_time(*folder);
}

void note_entry_removed(const std::wstring& host) {
    std::wstring name;
    listed_folder* folder = folder_of_entry(host, name);
    if (folder == nullptr) return;
    remove_entry(*folder, name);
    take_new_time(*folder);
}

void note_entry_renamed(const std::wstring& from, const std::wstring& to) {
    note_entry_removed(from);
    note_entry_added(to);
}

void forget_directory_spellings() { folders.clear(); }

}  // namespace platform::win32
