// write_standard on Win32: whole writes to the process's standard output
// and standard error handles. A pipe whose reader went away fails the write
// (ERROR_NO_DATA), which the caller reports.
#include <windows.h>

#include <algorithm>

#include "platform/file_services.h"
#include "platform/shared/failure_record.h"
#include "platform/win32/syscalls.h"

namespace platform {

int write_standard(int which, const void* bytes, std::size_t size) {
    if (which != standard_output && which != standard_error) {
        SetLastError(ERROR_INVALID_PARAMETER);
        shared::note_system_failure();
        return -1;
    }
    const HANDLE out = GetStdHandle(which == standard_output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        shared::note_system_failure();
        return -1;
    }
    const auto* next = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!win32::syscalls().write_file(out, next, piece, &written, nullptr) || written == 0) {
            shared::note_system_failure();
            return -1;
        }
        next += written;
        size -= written;
    }
    return 0;
}

}  // namespace platform
