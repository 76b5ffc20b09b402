// lock_byte and unlock_byte on Win32: LockFileEx, never waiting, on a handle
// of the file's own that shares everything (reading, writing, deleting), so
// that the lock keeps out other lockers and nothing else. An exclusive lock
// is taken on a handle open for reading and writing: under wine that makes
// it a write lock on the Unix side too, which POSIX programs see. Windows
// drops the locks of a process that ends, however it ends.
#include <windows.h>

#include <string>

#include "platform/file_services.h"
#include "platform/shared/failure_record.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/host_path.h"
#include "platform/win32/syscalls.h"

namespace platform {

namespace {

using win32::syscalls;

OVERLAPPED range_at(std::int64_t offset) {
    OVERLAPPED range = {};
    range.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    range.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return range;
}

int take_lock(const char* path, std::int64_t offset, bool exclusive, byte_lock* lock) {
    if (lock == nullptr || path == nullptr || offset < 0) return lock_unavailable;
    lock->handle = -1;
    std::wstring host;
    if (!win32::host_path_of(path, host)) return lock_open_failed;
    const DWORD access = exclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const HANDLE file = syscalls().create_file(host.c_str(), access,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lock_open_failed;
    // Windows refuses to open a read-only file for writing, but wine run as
    // root lets it through: the attribute is tested here too.
    DWORD attributes = 0;
    if (exclusive && (!win32::attributes_of(file, attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
        syscalls().close_handle(file);
        SetLastError(ERROR_ACCESS_DENIED);
        return lock_open_failed;
    }
    OVERLAPPED range = range_at(offset);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (syscalls().lock_file_ex(file, flags, 0, 1, 0, &range) == FALSE) {
        const DWORD error = GetLastError();
        syscalls().close_handle(file);
        SetLastError(error);
        return error == ERROR_LOCK_VIOLATION ? lock_held_elsewhere : lock_unavailable;
    }
    lock->offset = offset;
    lock->handle = reinterpret_cast<std::intptr_t>(file);
    return lock_taken;
}

}  // namespace

int lock_byte(const char* path, std::int64_t offset, bool exclusive, byte_lock* lock) {
    return shared::noted_lock_result(take_lock(path, offset, exclusive, lock), path);
}

void unlock_byte(byte_lock* lock) {
    if (lock == nullptr || lock->handle == -1) return;
    const auto file = reinterpret_cast<HANDLE>(lock->handle);
    // Windows frees the locks of a closed handle only in its own time: the
    // unlock comes first, so that the next run finds the byte free.
    OVERLAPPED range = range_at(lock->offset);
    syscalls().unlock_file_ex(file, 0, 1, 0, &range);
    syscalls().close_handle(file);
    lock->handle = -1;
}

}  // namespace platform
