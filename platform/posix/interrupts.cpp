// Holding off interrupt signals while the run swaps files.
#include <csignal>
#include <initializer_list>

#include "platform/file_services.h"

namespace platform {

int hold_interrupts() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&interrupts, signal_number);
    return sigprocmask(SIG_BLOCK, &interrupts, nullptr) == 0 ? 0 : -1;
}

}  // namespace platform
