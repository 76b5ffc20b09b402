// On an ending signal: kill the current child, remember the signal.
#include "bench/interrupt.h"

#include <csignal>

namespace bench {
namespace {

volatile std::sig_atomic_t interrupt_came = 0;
volatile std::sig_atomic_t current_child = 0;

void on_interrupt(int) {
    interrupt_came = 1;
    if (current_child > 0) kill(static_cast<pid_t>(current_child), SIGKILL);
}

}  // namespace

void install_interrupt_handlers() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked poll or wait returns, and the loop looks again
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

void set_current_child(pid_t child) {
    current_child = child;
    if (child > 0 && interrupt_came) kill(child, SIGKILL);  // the signal came while it was being started
}

void stop_if_interrupted() {
    if (interrupt_came) throw interrupted_error();
}

}  // namespace bench
