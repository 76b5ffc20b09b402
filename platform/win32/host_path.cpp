// Path translation on Windows: separators, drive mapping and the code page.
#include "platform/win32/host_path.h"

#include <windows.h>

#include <climits>

#include "platform/shared/dos_path.h"

namespace platform::win32 {

bool wide_of(std::string_view text, std::wstring& out) {
    out.clear();
    if (text.empty()) return true;
    if (text.size() > INT_MAX) return false;
    const int length = static_cast<int>(text.size());
    const int wide_length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide_length <= 0) return false;
    out.resize(static_cast<std::size_t>(wide_length));
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, out.data(), wide_length) !=
        wide_length) {
        out.clear();
        return false;
    }
    return true;
}

bool narrow_of(std::wstring_view text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    if (text.size() > INT_MAX) return false;
    const int length = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    const int narrow_length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &lossy);
    if (narrow_length <= 0 || lossy) return false;
    out.resize(static_cast<std::size_t>(narrow_length));
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, out.data(), narrow_length, nullptr,
                            &lossy) != narrow_length ||
        lossy) {
        out.clear();
        return false;
    }
    return true;
}

bool host_path_of(const char* path, std::wstring& host) {
    host.clear();
    if (path == nullptr || path[0] == '\0') {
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
        for (char& c : text) {
            if (c == '/') c = '\\';
        }
    }
    if (!wide_of(text, host)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

std::wstring host_directory_of(const std::wstring& host) {
    std::wstring directory = host;
    while (directory.size() > 1 && directory.back() == L'\\' && !(directory.size() == 3 && directory[1] == L':'))
        directory.pop_back();
    const std::size_t slash = directory.rfind(L'\\');
    if (slash == std::wstring::npos) {
        // "C:name" is in the current directory of drive C.
        if (directory.size() >= 2 && directory[1] == L':') return directory.substr(0, 2);
        return L".";
    }
    if (slash == 2 && directory[1] == L':') return directory.substr(0, 3);  // "C:\"
    if (slash == 0) return L"\\";
    return directory.substr(0, slash);
}

}  // namespace platform::win32
