// Copying from a mapped file. A page of a mapping that can no longer be read
// (the file was cut short by another program, or the disk failed) raises
// SIGBUS on access; the guard catches it during a copy and makes the copy
// fail instead of ending the process.
#include "platform/posix/file_view.h"

#include <csetjmp>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

// The copy in progress, if any. volatile: written and read around a jump.
sigjmp_buf* volatile copy_in_progress = nullptr;
bool guard_installed = false;

void on_bus_error(int signal_number, siginfo_t*, void*) {
    sigjmp_buf* copy = copy_in_progress;
    if (copy != nullptr) {
        copy_in_progress = nullptr;
        siglongjmp(*copy, 1);
    }
    // Not a copy of ours: the fault ends the process as it would have.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

namespace posix {

void install_view_guard() {
    if (guard_installed) return;
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    // SA_NODEFER leaves SIGBUS unblocked in the handler, so jumping out of
    // it needs no saved signal mask (a sigsetjmp without the mask costs no
    // system call).
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, nullptr) == 0) guard_installed = true;
}

}  // namespace posix

namespace shared {

int guarded_copy(void* buffer, const unsigned char* from, std::size_t size) {
    sigjmp_buf copy;
    if (sigsetjmp(copy, 0) != 0) return -1;  // the guard jumped back: a page could not be read
    copy_in_progress = &copy;
    std::memcpy(buffer, from, size);
    copy_in_progress = nullptr;
    return 0;
}

}  // namespace shared

}  // namespace platform
