#include "tests/e2e/stopped_run.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace e2e {
namespace {

// strace's line when the process group stop has taken hold: "1234 --- stopped by SIGSTOP ---".
constexpr char stop_line[] = "--- stopped by SIGSTOP ---";

// The process id of the stop's line in the log; -1 while there is none.
pid_t stopped_process(const std::filesystem::path& log) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find(stop_line) == std::string::npos) continue;
        return static_cast<pid_t>(std::stol(line));
    }
    return -1;
}

}  // namespace

stopped_run::stopped_run(traced_request request, std::filesystem::path log)
    : request_(std::move(request)), log_(std::move(log)) {
    std::filesystem::remove(log_);
    request_.log = log_;
    if (request_.strike_at) request_.strike_at->action = "signal=SIGSTOP";
    runner_ = std::thread([this] {
        result_ = run_traced(request_);
        ended_ = true;
    });
}

stopped_run::~stopped_run() {
    if (runner_.joinable()) resume();
}

bool stopped_run::wait_until_stopped() {
    // Polls the log until the stop is there or the run has ended; the hang
    // guard of the run bounds the wait.
    while (stopped_pid_ < 0) {
        stopped_pid_ = stopped_process(log_);
        if (stopped_pid_ >= 0) break;
        if (ended_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

pty_result stopped_run::resume() {
    if (stopped_pid_ > 0) kill(stopped_pid_, SIGCONT);
    stopped_pid_ = 0;
    if (runner_.joinable()) runner_.join();
    return result_;
}

}  // namespace e2e
