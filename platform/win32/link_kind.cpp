// How a path's file is linked, on Win32: a reparse point on the name itself
// (a symbolic link or a junction) is a symbolic link; a file with more than
// one name on its volume has hard links.
#include <windows.h>

#include <string>

#include "platform/file_services.h"
#include "platform/shared/failure_record.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform {

using win32::syscalls;

namespace {

// How many names the file has on its volume; 0 when that cannot be told.
// With `stamp`, the file's stamp too, from the same open.
DWORD names_of(const std::wstring& host, file_stamp* stamp = nullptr) {
    const HANDLE entry = win32::open_for_query(host);
    if (entry == INVALID_HANDLE_VALUE) return 0;
    DWORD names = 0;
    const bool ok = stamp != nullptr ? win32::stamp_and_names_of(entry, host, *stamp, names)
                                     : win32::names_of(entry, names);
    syscalls().close_handle(entry);
    return ok ? names : 0;
}

// The kind of the link at `host`, as link_kind_of tells it; with `stamp`,
// the stamp of the file it names too, so a link that names nothing is -1.
int link_kind_at(const std::wstring& host, file_stamp* stamp) {
    const DWORD attributes = syscalls().get_file_attributes(host.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    const bool symbolic = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (symbolic && stamp == nullptr) return link_symbolic;
    const DWORD names = names_of(host, stamp);
    if (names == 0) return -1;
    if (symbolic) return link_symbolic;
    return names > 1 ? link_hard : link_single;
}

}  // namespace

int link_kind_of(const char* path) {
    std::wstring host;
    if (!win32::host_path_of(path, host)) return -1;
    return link_kind_at(host, nullptr);
}

int file_stamp_and_link_kind_of(const char* path, file_stamp* stamp) {
    std::wstring host;
    if (stamp == nullptr || !win32::host_path_of(path, host)) return -1;
    const int kind = link_kind_at(host, stamp);
    return kind >= 0 ? kind : shared::path_failure(path);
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
