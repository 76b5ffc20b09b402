// Path translation on Windows: separators, drive mapping and code page 437.
#include "platform/win32/host_path.h"

#include <windows.h>

#include <cstdint>

#include "platform/shared/code_page_437.h"
#include "platform/shared/dos_path.h"

namespace platform::win32 {

std::wstring wide_of(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    // Every code page 437 character lies in the Basic Multilingual Plane:
    // one UTF-16 unit each.
    for (const char c : text) wide += static_cast<wchar_t>(shared::cp437_name_code_point(static_cast<std::uint8_t>(c)));
    return wide;
}

// Stops at the first character that has no byte; the part already converted is dropped, so a
// caller never gets a shortened name.
bool narrow_of(std::wstring_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        std::uint8_t byte = 0;
        // A surrogate is never a character of code page 437.
        if (!shared::cp437_name_byte(static_cast<char32_t>(unit), byte)) {
            out.clear();
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}

bool host_path_of(const char* path, std::wstring& host) {
    host.clear();
    if (path == nullptr || path[0] == '\0') {
        // No system call has failed here, so the error is set by hand for callers that read
        // GetLastError.
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::string text(path);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    std::string mapped;
    if (shared::map_drive(text, '\\', mapped) == shared::drive_mapping::mapped) {
        text = std::move(mapped);
        // The replacement text may bring in '/' of its own, which the first pass could not see.
        for (char& c : text) {
            if (c == '/') c = '\\';
        }
    }
    host = wide_of(text);
    return true;
}

bool full_path_of(const std::wstring& host, std::wstring& full) {
    // With no buffer the call returns the size needed including the terminating null, and on
    // success the second call returns the length without it: 7, then 6 for "C:\a\b". A second
    // result of 7 or more means the path no longer fits.
    const DWORD needed = GetFullPathNameW(host.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    full.assign(needed, L'\0');
    const DWORD length = GetFullPathNameW(host.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return false;
    full.resize(length);
    return true;
}

std::wstring host_directory_of(const std::wstring& host) {
    std::wstring directory = host;
    // Trailing separators go first, so "C:\a\b\" gives "C:\a"; the size test keeps the root "C:\"
    // whole.
    while (directory.size() > 1 && directory.back() == L'\\' && !(directory.size() == 3 && directory[1] == L':'))
        directory.pop_back();
    const std::size_t slash = directory.rfind(L'\\');
    if (slash == std::wstring::npos) {
        // "C:name" is in the current directory of drive C.
        if (directory.size() >= 2 && directory[1] == L':') return directory.substr(0, 2);
        return L".";
    }
    // The separator stays, since "C:" alone would mean the current directory of that drive.
    if (slash == 2 && directory[1] == L':') return directory.substr(0, 3);  // "C:\"
    if (slash == 0) return L"\\";
    return directory.substr(0, slash);
}

}  // namespace platform::win32
