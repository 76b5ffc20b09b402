// The Win32 call table and its fault injection. Each default entry counts
// the call, fails it when a test has asked for that, and otherwise makes the
// real call.
#include "platform/win32/syscalls.h"

#include <winternl.h>

#include "platform/shared/call_faults.h"

namespace platform::win32 {

namespace {

// The count rests on set_console_ctrl_handler being the last enumerator of call: its value is 26,
// so there are 27 slots. A call added after it would have no slot of its own, so new ones go
// before it.
constexpr std::size_t call_kinds = static_cast<std::size_t>(call::set_console_ctrl_handler) + 1;

// One count and one pending failure for each kind of call, shared by the default entries below,
// which consult it, and by fail_after, fail_once_after and call_count, which set and read it.
shared::call_faults<call_kinds> faults;

// Counts the call; true (and the last error set) when it is to fail.
bool injected_failure(call which) {
    // The callback sets the last error only when the call is to fail. The entry must then return
    // at once, because another Win32 call in between could overwrite that error.
    return faults.fails(static_cast<std::size_t>(which),
                        [](unsigned long error) { SetLastError(static_cast<DWORD>(error)); });
}

HANDLE WINAPI counted_create_file(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE template_file) {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a caller testing for it
    // would take a null handle for an open file.
    if (injected_failure(call::create_file)) return INVALID_HANDLE_VALUE;
    return CreateFileW(name, access, share, security, disposition, flags, template_file);
}
BOOL WINAPI counted_close_handle(HANDLE handle) {
    // An injected failure never reaches CloseHandle, so the handle stays open, and a test that
    // wants it released must close it itself.
    return injected_failure(call::close_handle) ? FALSE : CloseHandle(handle);
}
BOOL WINAPI counted_read_file(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    // On an injected failure neither the buffer nor the count behind `read` is written, and the
    // file position does not move.
    return injected_failure(call::read_file) ? FALSE : ReadFile(file, buffer, size, read, overlapped);
}
BOOL WINAPI counted_write_file(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    // An injected failure writes nothing at all, so it imitates a refused write but not one that
    // stopped partway.
    return injected_failure(call::write_file) ? FALSE : WriteFile(file, buffer, size, written, overlapped);
}
BOOL WINAPI counted_set_file_pointer(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
    return injected_failure(call::set_file_pointer) ? FALSE : SetFilePointerEx(file, distance, position, method);
}
BOOL WINAPI counted_get_file_size(HANDLE file, PLARGE_INTEGER size) {
    return injected_failure(call::get_file_size) ? FALSE : GetFileSizeEx(file, size);
}
BOOL WINAPI counted_flush_file_buffers(HANDLE file) {
    return injected_failure(call::flush_file_buffers) ? FALSE : FlushFileBuffers(file);
}
BOOL WINAPI counted_set_end_of_file(HANDLE file) {
    return injected_failure(call::set_end_of_file) ? FALSE : SetEndOfFile(file);
}
// `kind` is a plain int because the header includes only windows.h, while FILE_INFORMATION_CLASS
// comes from winternl.h.
BOOL WINAPI counted_query_file_information(HANDLE file, int kind, void* information, ULONG size) {
    if (injected_failure(call::query_file_information)) return FALSE;
    // The native call demands a status block, but its content is not used: the returned status
    // alone decides.
    IO_STATUS_BLOCK status;
    const NTSTATUS result =
        NtQueryInformationFile(file, &status, information, size, static_cast<FILE_INFORMATION_CLASS>(kind));
    // Errors and warnings have the top bit set and so are negative. STATUS_BUFFER_OVERFLOW
    // (0x80000005), a warning that the data did not fit, therefore counts as a failure too, while
    // zero and informational codes pass.
    if (result < 0) {
        // The native call reports through its result and not through the last error, so the status
        // is translated here: STATUS_INVALID_HANDLE (0xC0000008) becomes ERROR_INVALID_HANDLE (6).
        SetLastError(RtlNtStatusToDosError(result));
        return FALSE;
    }
    return TRUE;
}
BOOL WINAPI counted_get_volume_path(LPCWSTR name, LPWSTR volume, DWORD size) {
    return injected_failure(call::get_volume_path) ? FALSE : GetVolumePathNameW(name, volume, size);
}
BOOL WINAPI counted_get_volume_information(HANDLE file, LPWSTR name, DWORD name_size, LPDWORD serial,
                                          LPDWORD component_length, LPDWORD flags, LPWSTR file_system,
                                          DWORD file_system_size) {
    if (injected_failure(call::get_volume_information)) return FALSE;
    return GetVolumeInformationByHandleW(file, name, name_size, serial, component_length, flags, file_system,
                                         file_system_size);
}
BOOL WINAPI counted_set_file_information(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                        DWORD size) {
    if (injected_failure(call::set_file_information)) return FALSE;
    return SetFileInformationByHandle(file, kind, information, size);
}
DWORD WINAPI counted_get_file_attributes(LPCWSTR name) {
    // Failure is the value with all bits set; 0 would not be recognised as one.
    return injected_failure(call::get_file_attributes) ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name);
}
BOOL WINAPI counted_get_file_attributes_ex(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    return injected_failure(call::get_file_attributes_ex) ? FALSE : GetFileAttributesExW(name, level, information);
}
BOOL WINAPI counted_move_file(LPCWSTR from, LPCWSTR to, DWORD flags) {
    return injected_failure(call::move_file) ? FALSE : MoveFileExW(from, to, flags);
}
BOOL WINAPI counted_delete_file(LPCWSTR name) {
    return injected_failure(call::delete_file) ? FALSE : DeleteFileW(name);
}
// FindFirstFileExW with the basic information (no short names, which the
// layer never uses) and the plain name match.
HANDLE WINAPI counted_find_first_file(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
    if (injected_failure(call::find_first_file)) return INVALID_HANDLE_VALUE;
    // The name match takes no filter, hence the null pointer. With FindExInfoBasic the alternate
    // name in `found` stays empty.
    return FindFirstFileExW(pattern, FindExInfoBasic, found, FindExSearchNameMatch, nullptr, 0);
}
BOOL WINAPI counted_find_next_file(HANDLE search, LPWIN32_FIND_DATAW found) {
    // The end of a listing is also FALSE, told apart only by ERROR_NO_MORE_FILES. Injecting that
    // error cuts a listing short; another one imitates a failed read of the directory.
    return injected_failure(call::find_next_file) ? FALSE : FindNextFileW(search, found);
}
BOOL WINAPI counted_find_close(HANDLE search) { return injected_failure(call::find_close) ? FALSE : FindClose(search); }
DWORD WINAPI counted_get_current_directory(DWORD size, LPWSTR buffer) {
    // 0 means failure. A result larger than `size` is no failure but the length needed, and is
    // passed on as it is.
    return injected_failure(call::get_current_directory) ? 0 : GetCurrentDirectoryW(size, buffer);
}
DWORD WINAPI counted_get_environment_variable(LPCWSTR name, LPWSTR buffer, DWORD size) {
    // An unset variable also gives 0, with ERROR_ENVVAR_NOT_FOUND, so injecting that error makes a
    // variable look unset.
    return injected_failure(call::get_environment_variable) ? 0 : GetEnvironmentVariableW(name, buffer, size);
}
HANDLE WINAPI counted_create_file_mapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                          DWORD size_high, DWORD size_low, LPCWSTR name) {
    // Unlike CreateFileW, CreateFileMappingW signals failure with a null handle.
    if (injected_failure(call::create_file_mapping)) return nullptr;
    return CreateFileMappingW(file, security, protect, size_high, size_low, name);
}
LPVOID WINAPI counted_map_view_of_file(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                                       SIZE_T size) {
    if (injected_failure(call::map_view_of_file)) return nullptr;
    return MapViewOfFile(mapping, access, offset_high, offset_low, size);
}
BOOL WINAPI counted_unmap_view_of_file(LPCVOID address) {
    // After an injected failure the view is still mapped.
    return injected_failure(call::unmap_view_of_file) ? FALSE : UnmapViewOfFile(address);
}
BOOL WINAPI counted_lock_file_ex(HANDLE file, DWORD flags, DWORD reserved, DWORD size_low, DWORD size_high,
                                 LPOVERLAPPED overlapped) {
    if (injected_failure(call::lock_file_ex)) return FALSE;
    return LockFileEx(file, flags, reserved, size_low, size_high, overlapped);
}
BOOL WINAPI counted_unlock_file_ex(HANDLE file, DWORD reserved, DWORD size_low, DWORD size_high,
                                   LPOVERLAPPED overlapped) {
    // After an injected failure the region is still locked, until it is unlocked again or the
    // handle is closed.
    if (injected_failure(call::unlock_file_ex)) return FALSE;
    return UnlockFileEx(file, reserved, size_low, size_high, overlapped);
}
BOOL WINAPI counted_set_console_ctrl_handler(PHANDLER_ROUTINE handler, BOOL add) {
    return injected_failure(call::set_console_ctrl_handler) ? FALSE : SetConsoleCtrlHandler(handler, add);
}

// Filled by position, so the order must be that of the fields in syscall_table. The compiler does
// not catch every slip: close_handle, flush_file_buffers, set_end_of_file and find_close share one
// signature and could be swapped unnoticed.
constexpr syscall_table default_table = {
    counted_create_file,         counted_close_handle,         counted_read_file,
    counted_write_file,          counted_set_file_pointer,     counted_get_file_size,
    counted_flush_file_buffers,  counted_set_end_of_file,      counted_query_file_information,
    counted_get_volume_path,     counted_get_volume_information,
    counted_set_file_information,
    counted_get_file_attributes, counted_get_file_attributes_ex, counted_move_file,
    counted_delete_file,
    counted_find_first_file,     counted_find_next_file,       counted_find_close,
    counted_get_current_directory, counted_get_environment_variable, counted_create_file_mapping,
    counted_map_view_of_file,    counted_unmap_view_of_file,   counted_lock_file_ex,
    counted_unlock_file_ex,      counted_set_console_ctrl_handler,
};

// The working copy that tests change; default_table stays constant so that a reset can restore it.
// A replaced entry no longer consults `faults`, so fail_after has no effect on it.
syscall_table table = default_table;

}  // namespace

syscall_table& syscalls() { return table; }

void reset_syscalls() {
    // Both steps are needed: the restored default entries would otherwise still obey an injection
    // left in `faults`.
    table = default_table;
    faults.reset();
}

void fail_after(call which, int successes, DWORD error) {
    faults.inject(static_cast<std::size_t>(which), successes, error, false);
}
void fail_once_after(call which, int successes, DWORD error) {
    // The final true limits the injection to one failure, where fail_after passes false.
    faults.inject(static_cast<std::size_t>(which), successes, error, true);
}

int call_count(call which) { return faults.count(static_cast<std::size_t>(which)); }

}  // namespace platform::win32
