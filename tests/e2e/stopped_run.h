// A traced run that strace stops (SIGSTOP) just after a chosen system call,
// held there while a test does what it wants on the BBS (starts a second
// run, changes a file), then let go on. Knowing that it stopped takes no
// timing: strace logs the stop, and the test waits for that line.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/e2e/traced_run.h"

namespace e2e {

class stopped_run {
public:
    // Starts the run; `request.strike_at` names the call to stop after (its
    // action is replaced by the stop) and `log` is where strace logs.
    stopped_run(traced_request request, std::filesystem::path log);
    // A run still stopped is let go; the run is waited for.
    ~stopped_run();
    stopped_run(const stopped_run&) = delete;
    stopped_run& operator=(const stopped_run&) = delete;

    // Waits until the run is stopped at its call. False when it ended
    // without getting there.
    bool wait_until_stopped();
    // Lets the stopped run go on and waits for its end.
    pty_result resume();

private:
    traced_request request_;
    std::filesystem::path log_;
    pty_result result_;
    std::atomic<bool> ended_{false};
    std::thread runner_;
    pid_t stopped_pid_ = -1;
};

}  // namespace e2e
