// Changes to directory entries on Win32: rename_file, which never replaces,
// and delete_file, which refuses read-only files and files in use.
#include <windows.h>

#include <string>

#include "platform/file_services.h"
#include "platform/shared/failure_record.h"
#include "platform/win32/directory_spellings.h"
#include "platform/win32/host_path.h"
#include "platform/win32/streams.h"
#include "platform/win32/syscalls.h"

namespace platform {

using win32::syscalls;

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses a name that exists
// in any letter case (ERROR_ALREADY_EXISTS), in the same step as the
// rename, so nothing can slip in between a test and the rename.
// MOVEFILE_WRITE_THROUGH returns only once the rename is on disk, and
// without MOVEFILE_COPY_ALLOWED a rename to another volume fails rather
// than turning into a copy.
namespace {

int rename_entry(const char* old_path, const char* new_path) {
    std::wstring from;
    std::wstring to;
    if (!win32::host_path_of(old_path, from) || !win32::host_path_of(new_path, to)) return -1;
    // Windows would change the letter case of a name that it is renamed to
    // in another case; the new name exists all the same.
    if (CompareStringOrdinal(from.c_str(), -1, to.c_str(), -1, TRUE) == CSTR_EQUAL) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return -1;
    }
    if (syscalls().move_file(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        win32::note_entry_renamed(from, to);
        return 0;
    }
    // A file that a stream of this process holds (the swap journal, which
    // follows its file to its new name) is renamed through that stream.
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return -1;
    if (win32::rename_through_own_stream(from, to)) {
        win32::note_entry_renamed(from, to);
        return 0;
    }
    SetLastError(error);
    return -1;
}

}  // namespace

int rename_file(const char* old_path, const char* new_path) {
    return rename_entry(old_path, new_path) == 0 ? 0 : shared::paths_failure(old_path, new_path);
}

// Windows itself refuses to delete a read-only file (access denied) and a
// file that any program holds open without FILE_SHARE_DELETE (a sharing
// violation): every stream of this layer, whatever its sharing flag.
int delete_file(const char* path) {
    std::wstring host;
    if (!win32::host_path_of(path, host)) return shared::path_failure(path);
    const DWORD attributes = syscalls().get_file_attributes(host.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return shared::path_failure(path);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        shared::note_failure({failure_cause::is_directory});
        return -1;
    }
    if (!syscalls().delete_file(host.c_str())) return shared::path_failure(path);
    win32::note_entry_removed(host);
    return 0;
}

}  // namespace platform
