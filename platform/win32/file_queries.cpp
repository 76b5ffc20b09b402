// Questions about files by path on Win32: file_access, what search_path_var
// needs, file_stamp_of, disk_name_of (by directory_spellings.h) and the
// file-system watch. The flushes are in file_flushes.cpp.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/shared/failure_record.h"
#include "platform/shared/path_search.h"
#include "platform/win32/directory_spellings.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform {

namespace shared {

extern const char host_separator = '\\';
// PATH and RENEGADE are ';' lists on Windows, as on DOS.
extern const bool colon_separates_elements = false;

namespace {

// The text that a Win32 call writes into a buffer of a size it is given:
// `fetch(size, buffer)` returns its length, or the size it needs (its
// terminator included) when the buffer is too small, or 0. False on 0 or
// when the text has a character that code page 437 lacks.
template <typename Fetch>
bool fetched_text(Fetch fetch, std::string& text) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = fetch(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return false;
        if (length < buffer.size()) return win32::narrow_of(std::wstring_view(buffer.data(), length), text);
        buffer.resize(length);
    }
}

}  // namespace

bool current_directory(std::string& directory) {
    return fetched_text([](DWORD size, wchar_t* buffer) { return win32::syscalls().get_current_directory(size, buffer); },
                        directory);
}

// Windows compares the names of environment variables without regard to
// letter case itself. A variable that is there but empty has length 0 too.
bool environment_value(const char* variable, std::string& value) {
    const std::wstring name = win32::wide_of(variable);
    if (name.empty()) return false;
    SetLastError(ERROR_SUCCESS);
    const bool got = fetched_text(
        [&](DWORD size, wchar_t* buffer) { return win32::syscalls().get_environment_variable(name.c_str(), buffer, size); },
        value);
    if (!got) value.clear();
    return got || GetLastError() == ERROR_SUCCESS;
}

}  // namespace shared

namespace {

using win32::syscalls;

bool stamp_by_path(const char* path, file_stamp& stamp) {
    std::wstring host;
    if (!win32::host_path_of(path, host)) return false;
    const HANDLE entry = win32::open_for_query(host);
    if (entry == INVALID_HANDLE_VALUE) return false;
    const bool ok = win32::stamp_of(entry, host, stamp);
    syscalls().close_handle(entry);
    return ok;
}

}  // namespace

int file_access(const char* path, int mode) {
    std::wstring host;
    if (!win32::host_path_of(path, host)) return -1;
    const DWORD attributes = syscalls().get_file_attributes(host.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    // On a directory Windows gives the read-only attribute another meaning
    // (a folder with settings of its own); only a file's counts.
    const bool read_only =
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if ((mode & access_write) != 0 && read_only) return -1;
    return 0;
}

int file_stamp_of(const char* path, file_stamp* stamp) {
    if (stamp == nullptr) return -1;
    if (!stamp_by_path(path, *stamp)) return shared::path_failure(path);
    return 0;
}

// The length and time come from the path's attributes, which need no open
// of the file (wine answers them without a request to its server).
int file_stamp_after_close(const char* path, const file_stamp& written, file_stamp* stamp) {
    std::wstring host;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (stamp == nullptr) return -1;
    if (!win32::host_path_of(path, host) ||
        !syscalls().get_file_attributes_ex(host.c_str(), GetFileExInfoStandard, &attributes))
        return shared::path_failure(path);
    FILE_NETWORK_OPEN_INFORMATION information{};
    information.EndOfFile.QuadPart =
        static_cast<LONGLONG>(win32::join_words(attributes.nFileSizeHigh, attributes.nFileSizeLow));
    information.LastWriteTime.QuadPart = static_cast<LONGLONG>(
        win32::join_words(attributes.ftLastWriteTime.dwHighDateTime, attributes.ftLastWriteTime.dwLowDateTime));
    *stamp = win32::stamp_from(information, written.device, written.inode);
    return 0;
}

int host_path_text(const char* path, char* text, std::size_t size) {
    std::wstring host;
    if (text == nullptr || size == 0 || !win32::host_path_of(path, host)) return -1;
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(host.c_str(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4) return -1;
    const int written = WideCharToMultiByte(CP_UTF8, 0, full, static_cast<int>(length), text,
                                            static_cast<int>(size) - 1, nullptr, nullptr);
    if (written <= 0) return -1;
    text[written] = '\0';
    return 0;
}

int free_space_of(const char* path, std::int64_t* bytes) {
    std::wstring host;
    if (bytes == nullptr) return -1;
    if (!win32::host_path_of(path, host)) return shared::path_failure(path);
    // The folder of a file: GetDiskFreeSpaceExW asks for a directory.
    const DWORD attributes = GetFileAttributesW(host.c_str());
    const std::wstring folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                    ? host
                                    : win32::host_directory_of(host);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW((folder + L"\\").c_str(), &available, nullptr, nullptr))
        return shared::path_failure(path);
    *bytes = static_cast<std::int64_t>(available.QuadPart);
    return 0;
}

// The name as the directory lists it: the entry equal to the name ignoring
// case, by its long name or its 8.3 alias. A search for the exact name
// need not look at the directory at all (wine on a case-insensitive share,
// such as an SMB mount, hands back the name as given), while a listing
// gives the entries as they are spelled; the listing is kept for the run
// (directory_spellings.h). A name the listing lacks keeps the spelling given.
int disk_name_of(const char* path, char* name, std::size_t name_size) {
    std::wstring host;
    if (name == nullptr || name_size == 0) return -1;
    if (!win32::host_path_of(path, host)) return shared::path_failure(path);
    const std::size_t slash = host.find_last_of(L"\\:");
    std::wstring last = host.substr(slash == std::wstring::npos ? 0 : slash + 1);
    if (last.empty() || last.find_first_of(L"*?") != std::wstring::npos) {
        shared::note_failure({failure_cause::not_found});
        return -1;
    }
    std::wstring spelling;
    if (win32::listed_spelling(win32::host_directory_of(host), last, spelling)) last = spelling;
    std::string narrow;
    if (!win32::narrow_of(last, narrow) || narrow.size() >= name_size) {
        shared::note_failure({failure_cause::name_too_long});
        return -1;
    }
    std::memcpy(name, narrow.c_str(), narrow.size() + 1);
    return 0;
}

// A normal user cannot sync a whole volume on Windows (FlushFileBuffers on
// a volume handle needs an administrator), so there is no watch: the run
// syncs each new file by itself.
int watch_file_system(const char*, file_system_watch*) {
    shared::note_failure({failure_cause::not_supported});
    return -1;
}

int sync_watched_file_system(file_system_watch*) {
    shared::note_failure({failure_cause::not_supported});
    return -1;
}

void end_file_system_watch(file_system_watch* watch) {
    if (watch != nullptr) watch->handle = -1;
}

}  // namespace platform
