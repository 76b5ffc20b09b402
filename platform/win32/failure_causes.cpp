// The one translation of Win32 errors (GetLastError) into the failure
// causes of platform/file_services.h.
#include <windows.h>

#include "platform/shared/failure_record.h"
#include "platform/win32/syscalls.h"

namespace platform::shared {

namespace {

// One row of the translation: a Win32 error code and the portable cause reported for it. Several
// codes may share a cause, but a code should have one row, since the lookup stops at the first
// match.
struct error_cause {
    DWORD error;
    failure_cause cause;
};

// No code appears twice, so the order of rows does not affect the result.
constexpr error_cause causes[] = {
    {ERROR_SHARING_VIOLATION, failure_cause::in_use},
    {ERROR_LOCK_VIOLATION, failure_cause::in_use},
    {ERROR_USER_MAPPED_FILE, failure_cause::in_use},
    {ERROR_FILE_NOT_FOUND, failure_cause::not_found},
    {ERROR_PATH_NOT_FOUND, failure_cause::not_found},
    {ERROR_BAD_NETPATH, failure_cause::not_found},
    {ERROR_BAD_NET_NAME, failure_cause::not_found},
    {ERROR_INVALID_DRIVE, failure_cause::not_found},
    {ERROR_INVALID_NAME, failure_cause::not_found},
    {ERROR_ACCESS_DENIED, failure_cause::access_denied},
    {ERROR_WRITE_PROTECT, failure_cause::read_only_disk},
    {ERROR_DISK_FULL, failure_cause::disk_full},
    {ERROR_HANDLE_DISK_FULL, failure_cause::disk_full},
    {1295, failure_cause::disk_full},  // ERROR_DISK_QUOTA_EXCEEDED, which the cross headers lack
    {ERROR_FILE_TOO_LARGE, failure_cause::too_large},
    {ERROR_NOT_READY, failure_cause::device_error},
    {ERROR_CRC, failure_cause::device_error},
    {ERROR_READ_FAULT, failure_cause::device_error},
    {ERROR_WRITE_FAULT, failure_cause::device_error},
    {ERROR_GEN_FAILURE, failure_cause::device_error},
    {ERROR_IO_DEVICE, failure_cause::device_error},
    {ERROR_NETNAME_DELETED, failure_cause::device_error},
    {ERROR_UNEXP_NET_ERR, failure_cause::device_error},
    {ERROR_DIRECTORY, failure_cause::not_directory},
    {ERROR_FILENAME_EXCED_RANGE, failure_cause::name_too_long},
    {ERROR_BUFFER_OVERFLOW, failure_cause::name_too_long},
    {ERROR_TOO_MANY_OPEN_FILES, failure_cause::too_many_open},
    {ERROR_NOT_ENOUGH_MEMORY, failure_cause::out_of_memory},
    {ERROR_OUTOFMEMORY, failure_cause::out_of_memory},
    {ERROR_FILE_EXISTS, failure_cause::exists},
    {ERROR_ALREADY_EXISTS, failure_cause::exists},
    {ERROR_NOT_SUPPORTED, failure_cause::not_supported},
    {ERROR_INVALID_FUNCTION, failure_cause::not_supported},
};

}  // namespace

// Reads the calling thread's last error without clearing it, so it must run before any other Win32
// call that could overwrite that value.
failure system_failure() {
    const DWORD error = GetLastError();
    failure translated;
    // The raw code is kept even when no row matches; the cause then stays as a new failure has it.
    // ERROR_LOCK_VIOLATION, for example, gives code 33 with in_use.
    translated.code = static_cast<long>(error);
    for (const error_cause& entry : causes) {
        if (entry.error == error) {
            translated.cause = entry.cause;
            break;
        }
    }
    return translated;
}

// A drive is there when its root is: "Q:\" of a letter that names no drive
// has no attributes.
bool system_has_drive(char letter) {
    // The probe below sets the last error when it fails, which would hide an earlier failure that
    // system_failure has yet to translate.
    const DWORD error = GetLastError();
    // The backslash matters: "C:" alone means the current directory on that drive, not its root.
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    // Any failure counts as no drive, so a removable drive with no disk in it is reported absent
    // too.
    const bool there = win32::syscalls().get_file_attributes(root) != INVALID_FILE_ATTRIBUTES;
    SetLastError(error);
    return there;
}

}  // namespace platform::shared
