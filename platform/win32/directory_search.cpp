// The entries that a directory search finds on Win32 (the snapshot and its
// handing out are platform/shared/directory_snapshot.cpp). The directory is
// listed whole and each name matched by the layer's own pattern match:
// Windows's own wildcards also match the short 8.3 names, so that "*.NEW"
// would find "NOTES.NEWS" by its short name NOTES~1.NEW.
#include <windows.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/shared/directory_snapshot.h"
#include "platform/shared/name_match.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform::shared {

namespace {

// The local time of a FILETIME, for its DOS packing; nullptr when it has none.
const std::tm* local_time_of(const FILETIME& when, std::tm& local) {
    FILETIME local_when;
    SYSTEMTIME parts;
    if (!FileTimeToLocalFileTime(&when, &local_when) || !FileTimeToSystemTime(&local_when, &parts)) return nullptr;
    local = std::tm{};
    local.tm_year = parts.wYear - 1900;
    local.tm_mon = parts.wMonth - 1;
    local.tm_mday = parts.wDay;
    local.tm_hour = parts.wHour;
    local.tm_min = parts.wMinute;
    local.tm_sec = parts.wSecond;
    return &local;
}

// The entry as the search reports it, or false when the attribute mask
// leaves it out. Hidden and system entries need their attribute in the
// mask, as on DOS; a reparse point (a link) counts as what it links to.
bool describe_entry(const WIN32_FIND_DATAW& entry, const std::string& name, int attributes, found_entry& found) {
    const DWORD have = entry.dwFileAttributes;
    const bool is_directory = (have & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_directory && (attributes & attribute_directory) == 0) return false;
    if ((have & FILE_ATTRIBUTE_HIDDEN) != 0 && (attributes & attribute_hidden) == 0) return false;
    if ((have & FILE_ATTRIBUTE_SYSTEM) != 0 && (attributes & attribute_system) == 0) return false;
    if ((have & FILE_ATTRIBUTE_DEVICE) != 0) return false;

    found.name = name;
    found.attribute = static_cast<std::uint8_t>(is_directory ? attribute_directory : attribute_archive);
    if ((have & FILE_ATTRIBUTE_HIDDEN) != 0) found.attribute |= attribute_hidden;
    if ((have & FILE_ATTRIBUTE_SYSTEM) != 0) found.attribute |= attribute_system;
    if ((have & FILE_ATTRIBUTE_READONLY) != 0 && !is_directory) found.attribute |= attribute_read_only;
    std::tm local;
    pack_dos_time(local_time_of(entry.ftLastWriteTime, local), found.time, found.date);
    const std::uint64_t size = win32::join_words(entry.nFileSizeHigh, entry.nFileSizeLow);
    found.size = is_directory ? 0 : static_cast<std::int32_t>(std::min<std::uint64_t>(
                                        size, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())));
    return true;
}

}  // namespace

bool read_search_matches(const std::string& dos_directory, const std::string& name_pattern, int attributes,
                         std::vector<found_entry>& entries) {
    std::wstring directory;
    if (dos_directory.empty()) directory = L".\\";
    else if (!win32::host_path_of(dos_directory.c_str(), directory)) return false;
    // "D:" alone is drive D's current directory: "D:*" lists it.
    if (directory.back() != L'\\' && directory.back() != L':') directory += L'\\';
    WIN32_FIND_DATAW entry;
    const HANDLE search = win32::syscalls().find_first_file((directory + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty drive root
    bool ok = true;
    for (;;) {
        const std::wstring_view wide(entry.cFileName);
        // A name that code page 437 cannot spell could not be opened by the
        // name the program would be given: it is left out.
        std::string name;
        found_entry found;
        if (wide != L"." && wide != L".." && win32::narrow_of(wide, name) && name_matches_pattern(name, name_pattern) &&
            describe_entry(entry, name, attributes, found))
            entries.push_back(std::move(found));
        if (!win32::syscalls().find_next_file(search, &entry)) {
            ok = GetLastError() == ERROR_NO_MORE_FILES;
            break;
        }
    }
    win32::syscalls().find_close(search);
    return ok;
}

}  // namespace platform::shared
