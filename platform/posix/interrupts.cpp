// Interrupt signals: noted for the run to act on at its safe points, and
// held off while the run swaps files.
#include <csignal>
#include <initializer_list>

#include "platform/file_services.h"

namespace platform {
namespace {

volatile std::sig_atomic_t interrupt_came = 0;

extern "C" void note_interrupt(int) { interrupt_came = 1; }

}  // namespace

int note_interrupts() {
    int result = 0;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) != 0) {
            result = -1;
            continue;
        }
        // nohup, or a shell's background job: the caller wants it ignored.
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = note_interrupt;
        sigemptyset(&action.sa_mask);
        // A read or write that the signal meets goes on rather than failing.
        action.sa_flags = SA_RESTART;
        if (sigaction(signal_number, &action, nullptr) != 0) result = -1;
    }
    return result;
}

bool interrupt_requested() { return interrupt_came != 0; }

int hold_interrupts() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&interrupts, signal_number);
    return sigprocmask(SIG_BLOCK, &interrupts, nullptr) == 0 ? 0 : -1;
}

}  // namespace platform
