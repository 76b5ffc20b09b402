// How a path's file is linked, on Win32: a reparse point on the name itself
// (a symbolic link or a junction) is a symbolic link; a file with more than
// one name on its volume has hard links.
#include <windows.h>

#include <string>

#include "platform/file_services.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform {

using win32::syscalls;

namespace {

// How many names the file has on its volume; 0 when that cannot be told.
DWORD names_of(const std::wstring& host) {
    const HANDLE entry = syscalls().create_file(host.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return 0;
    DWORD names = 0;
    const bool ok = win32::names_of(entry, names);
    syscalls().close_handle(entry);
    return ok ? names : 0;
}

}  // namespace

int link_kind_of(const char* path) {
    std::wstring host;
    if (!win32::host_path_of(path, host)) return -1;
    const DWORD attributes = syscalls().get_file_attributes(host.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return link_symbolic;
    const DWORD names = names_of(host);
    if (names == 0) return -1;
    return names > 1 ? link_hard : link_single;
}

// A reparse point is one name of its own, as a symbolic link is on POSIX.
int link_count_of(const char* path) {
    std::wstring host;
    if (!win32::host_path_of(path, host)) return -1;
    const DWORD attributes = syscalls().get_file_attributes(host.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return 1;
    const DWORD names = names_of(host);
    return names == 0 ? -1 : static_cast<int>(names);
}

}  // namespace platform
