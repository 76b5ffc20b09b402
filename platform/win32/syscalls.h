// The system-call seam of the Win32 file services. Every Win32 call the
// layer makes goes through one table of function pointers, so a test can put
// a failing stand-in in the place of any of them, as with the POSIX layer's
// platform/posix/syscalls.h.
//
// Fault injection by count:
//
//        using platform::win32::call;
//        platform::win32::fail_after(call::write_file, 2, ERROR_DISK_FULL);
//        // the next two WriteFile calls of the layer go through, the third
//        // and every later one fails with ERROR_DISK_FULL.
//        platform::win32::fail_once_after(call::move_file, 0, ERROR_ACCESS_DENIED);
//        // only the next MoveFileExW fails; later ones go through.
//        ...
//        platform::win32::reset_for_tests();  // in TearDown (test_reset.h)
//
// call_count(which) tells how many times the layer has made a call since the
// last reset. A stand-in of its own is put straight into the table
// (syscalls().write_file = ...); reset_syscalls() puts the real calls back.
// Calls made through a swapped-in entry are not counted.
//
// A failed call returns what the failing Win32 call returns (FALSE,
// INVALID_HANDLE_VALUE, a null handle or pointer, 0 for the calls that
// return a length) with the chosen error as GetLastError().
#pragma once

#include <windows.h>

namespace platform::win32 {

struct syscall_table {
    HANDLE(WINAPI* create_file)(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE template_file);
    BOOL(WINAPI* close_handle)(HANDLE handle);
    BOOL(WINAPI* read_file)(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
    BOOL(WINAPI* write_file)(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
    BOOL(WINAPI* set_file_pointer)(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method);
    BOOL(WINAPI* get_file_size)(HANDLE file, PLARGE_INTEGER size);
    BOOL(WINAPI* flush_file_buffers)(HANDLE file);
    BOOL(WINAPI* set_end_of_file)(HANDLE file);
    // NtQueryInformationFile, its status made the last error (FALSE when it
    // fails). The layer asks it for FileBasicInformation (attributes and
    // times), FileStandardInformation (length and names) and
    // FileInternalInformation (the file's index): unlike
    // GetFileInformationByHandle, none of them asks for the volume, and wine
    // answers each from the open file without a request to its server.
    BOOL(WINAPI* query_file_information)(HANDLE file, int kind, void* information, ULONG size);
    // GetVolumePathNameW and GetVolumeInformationByHandleW, for the volume
    // serial number of a file's stamp. The second is slow on wine (a round
    // trip to its mount manager), so the layer asks it once a volume.
    BOOL(WINAPI* get_volume_path)(LPCWSTR name, LPWSTR volume, DWORD size);
    BOOL(WINAPI* get_volume_information)(HANDLE file, LPWSTR name, DWORD name_size, LPDWORD serial,
                                         LPDWORD component_length, LPDWORD flags, LPWSTR file_system,
                                         DWORD file_system_size);
    // SetFileInformationByHandle; the layer uses it for FileRenameInfo and
    // FileBasicInfo (attributes).
    BOOL(WINAPI* set_file_information)(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size);
    DWORD(WINAPI* get_file_attributes)(LPCWSTR name);
    BOOL(WINAPI* get_file_attributes_ex)(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information);
    BOOL(WINAPI* move_file)(LPCWSTR from, LPCWSTR to, DWORD flags);
    BOOL(WINAPI* delete_file)(LPCWSTR name);
    HANDLE(WINAPI* find_first_file)(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
    BOOL(WINAPI* find_next_file)(HANDLE search, LPWIN32_FIND_DATAW found);
    BOOL(WINAPI* find_close)(HANDLE search);
    DWORD(WINAPI* get_current_directory)(DWORD size, LPWSTR buffer);
    DWORD(WINAPI* get_environment_variable)(LPCWSTR name, LPWSTR buffer, DWORD size);
    HANDLE(WINAPI* create_file_mapping)(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                        DWORD size_high, DWORD size_low, LPCWSTR name);
    LPVOID(WINAPI* map_view_of_file)(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                                     SIZE_T size);
    BOOL(WINAPI* unmap_view_of_file)(LPCVOID address);
    BOOL(WINAPI* lock_file_ex)(HANDLE file, DWORD flags, DWORD reserved, DWORD size_low, DWORD size_high,
                               LPOVERLAPPED overlapped);
    BOOL(WINAPI* unlock_file_ex)(HANDLE file, DWORD reserved, DWORD size_low, DWORD size_high,
                                 LPOVERLAPPED overlapped);
    BOOL(WINAPI* set_console_ctrl_handler)(PHANDLER_ROUTINE handler, BOOL add);
};

// The table the layer calls through. Tests may replace entries.
syscall_table& syscalls();

// Puts every real call back and clears every injected failure and count.
// It resets the table only: between tests, reset_for_tests() (test_reset.h)
// also forgets that the console control handler was installed.
void reset_syscalls();

// One name per table entry, for fail_after and call_count.
enum class call {
    create_file, close_handle, read_file, write_file, set_file_pointer, get_file_size, flush_file_buffers,
    set_end_of_file, query_file_information, get_volume_path, get_volume_information,
    set_file_information, get_file_attributes, get_file_attributes_ex, move_file, delete_file, find_first_file,
    find_next_file, find_close, get_current_directory, get_environment_variable, create_file_mapping,
    map_view_of_file, unmap_view_of_file, lock_file_ex, unlock_file_ex,
    set_console_ctrl_handler,
};

// Lets `successes` more calls of `which` through, then makes every later one
// fail with `error`. Replaces an earlier injection for the same call.
void fail_after(call which, int successes, DWORD error);
// The same, but only the one call fails; the calls after it go through again.
void fail_once_after(call which, int successes, DWORD error);
// How many times the layer has made the call since the last reset (failed
// ones included).
int call_count(call which);

}  // namespace platform::win32
