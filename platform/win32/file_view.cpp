// Copying from a mapped file. A page of a mapping that can no longer be read
// (the disk or the network failed, or the file was cut short where the
// file system lets another machine do that) raises EXCEPTION_IN_PAGE_ERROR
// on access. mingw's g++ has no __try, so a vectored exception handler is
// the guard: a fault inside the view during a copy sends the thread to a
// landing function, which jumps back into view_copy to fail the copy,
// instead of ending the process.
//
// The jump is GCC's __builtin_setjmp / __builtin_longjmp: it restores only
// the stack and frame pointers and runs no unwinding, which is all a jump
// out of memcpy needs. The handler does not jump itself: it lets the system
// finish the exception's dispatch and resume the thread at the landing
// function, with the stack aligned as after a call.
#include "platform/win32/file_view.h"

#include <windows.h>

#include <cstring>

namespace platform {

namespace {

struct copy_in_progress {
    void* jump[5];  // __builtin_setjmp's buffer
    // volatile: the handler reads them in the middle of the copy.
    const unsigned char* volatile begin = nullptr;
    const unsigned char* volatile end = nullptr;
    volatile bool active = false;
};

// One copy at a time: the program's file work runs on one thread.
copy_in_progress copy;
bool guard_installed = false;

[[noreturn]] __attribute__((noinline)) void land_after_fault() { __builtin_longjmp(copy.jump, 1); }

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (!copy.active) return EXCEPTION_CONTINUE_SEARCH;
    if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return EXCEPTION_CONTINUE_SEARCH;
    // Both codes give the address that could not be read as their second
    // parameter; a fault anywhere else is not ours to handle.
    if (record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    const auto* address = reinterpret_cast<const unsigned char*>(record.ExceptionInformation[1]);
    if (address < copy.begin || address >= copy.end) return EXCEPTION_CONTINUE_SEARCH;
    copy.active = false;
    CONTEXT& context = *exception->ContextRecord;
    context.Rsp = (context.Rsp & ~static_cast<DWORD64>(15)) - 8;  // as if the landing function had been called
    context.Rip = reinterpret_cast<DWORD64>(&land_after_fault);
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

namespace win32 {

void install_view_guard() {
    if (guard_installed) return;
    // First in the chain, ahead of any handler that would end the process.
    if (AddVectoredExceptionHandler(1, on_exception) != nullptr) guard_installed = true;
}

}  // namespace win32

namespace shared {

// __builtin_setjmp needs a function of its own that is never inlined.
__attribute__((noinline)) int guarded_copy(void* buffer, const unsigned char* from, std::size_t size) {
    copy.begin = from;
    copy.end = from + size;
    if (__builtin_setjmp(copy.jump) != 0) return -1;  // landed: a page could not be read
    copy.active = true;
    std::memcpy(buffer, from, size);
    copy.active = false;
    return 0;
}

}  // namespace shared

}  // namespace platform
