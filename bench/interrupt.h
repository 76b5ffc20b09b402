// Ends the benchmark cleanly on SIGINT, SIGTERM, SIGHUP and SIGPIPE (its
// output piped into a program that has ended, such as head). The child
// being run is killed at once (the measured program runs in a session of
// its own, where a terminal's ^C does not reach it), and the driver stops
// after the current command, so that its temporary trees are removed on the
// way out.
#pragma once

#include <sys/types.h>

#include <stdexcept>

namespace bench {

struct interrupted_error : std::runtime_error {
    interrupted_error() : std::runtime_error("interrupted") {}
};

void install_interrupt_handlers();

// The child to kill on an interrupt; 0 for none.
void set_current_child(pid_t child);

// Throws interrupted_error once one of those signals has come.
void stop_if_interrupted();

}  // namespace bench
