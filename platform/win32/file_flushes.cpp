// Flushes by path on Win32: sync_file, sync_files and sync_directory_of.
// Windows has no sync of a whole file system for a normal user, so a
// repair flushes every new file by itself; sync_files flushes several at
// once, so that their waits for the disk overlap and its commits serve
// more than one file.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_services.h"
#include "platform/shared/failure_record.h"
#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform {
namespace {

using win32::syscalls;

// How many flushes sync_files has waiting at once, at most.
constexpr std::size_t flushes_at_once = 8;

// Flushes what Windows holds of the file or directory at `host`, opened
// for writing, which FlushFileBuffers requires. Safe on several threads at
// once: it touches nothing but its own handle, the thread's last error and
// the call seam's counters, which are atomic.
bool flush_entry(const std::wstring& host, DWORD flags) {
    const HANDLE entry = syscalls().create_file(host.c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, flags, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    const bool ok = syscalls().flush_file_buffers(entry) != FALSE;
    const DWORD error = GetLastError();
    const bool closed = syscalls().close_handle(entry) != FALSE;
    SetLastError(error);
    return ok && closed;
}

// Notes the failure of the flush of `path` from the error it left.
std::size_t failed_flush(const char* path, DWORD error, std::size_t index) {
    SetLastError(error);
    shared::note_path_failure(path);
    return index;
}

}  // namespace

int sync_file(const char* path) {
    std::wstring host;
    if (!win32::host_path_of(path, host) || !flush_entry(host, FILE_ATTRIBUTE_NORMAL)) return shared::path_failure(path);
    return 0;
}

// The paths are made Windows paths on the calling thread; the flushes run
// on up to flushes_at_once threads, this one among them, each taking the
// next file not yet taken. A failure is noted here, once every flush is
// done, from the error its thread kept.
std::size_t sync_files(const char* const* paths, std::size_t count) {
    std::vector<std::wstring> hosts(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (win32::host_path_of(paths[i], hosts[i])) continue;
        shared::note_path_failure(paths[i]);
        return i;
    }

    std::vector<DWORD> errors(count, ERROR_SUCCESS);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // A file taken is always flushed; after a failure no more are taken.
    const auto flush_next_files = [&] {
        while (!failed) {
            const std::size_t i = next++;
            if (i >= count) return;
            if (flush_entry(hosts[i], FILE_ATTRIBUTE_NORMAL)) continue;
            const DWORD error = GetLastError();
            errors[i] = error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t started = 1; started < std::min(count, flushes_at_once); ++started) {
        try {
            helpers.emplace_back(flush_next_files);
        } catch (const std::system_error&) {
            break;  // fewer threads: this one and those started do the rest
        }
    }
    flush_next_files();
    for (std::thread& helper : helpers) helper.join();
    // Files are taken in order, so every file before a failed one was
    // flushed or failed too: the first failure in order is among them.
    for (std::size_t i = 0; i < count; ++i)
        if (errors[i] != ERROR_SUCCESS) return failed_flush(paths[i], errors[i], i);
    return count;
}

// Renames are made with MOVEFILE_WRITE_THROUGH, which returns only once the
// rename is on disk. The directory is flushed as well, where its file
// system allows that (NTFS does, for a handle with write access); one that
// refuses a directory flush has nothing more to force.
int sync_directory_of(const char* path) {
    std::wstring host;
    if (!win32::host_path_of(path, host)) return shared::path_failure(path);
    if (flush_entry(win32::host_directory_of(host), FILE_FLAG_BACKUP_SEMANTICS)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_ACCESS_DENIED) return 0;
    return shared::path_failure(path);
}

}  // namespace platform
