// Times each command from just before its fork to its reaping. While the
// program runs the parent waits in poll() on a pidfd (and the terminal's
// master side), waking every couple of milliseconds to sample memory, so
// that the end of the run is seen at once.
#include "bench/measure.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "bench/child_process.h"
#include "bench/memory_sampler.h"
#include "bench/trees.h"

namespace bench {
namespace {

using clock = std::chrono::steady_clock;

double seconds_since(clock::time_point start) {
    return std::chrono::duration<double>(clock::now() - start).count();
}

int open_pidfd(pid_t pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
    return fd;
}

// Reads what the terminal has and throws it away; false once it reports EIO
// (every slave side closed) or end of file.
bool drain_terminal(int master) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) continue;
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;
    }
}

// Samples memory until the child has exited and its terminal, if any, is
// drained to EIO. The child is not reaped here.
void watch(const started_child& child, memory_sampler& memory) {
    const int pidfd = open_pidfd(child.pid);
    bool running = true;
    bool terminal_open = child.terminal >= 0;
    const int timeout_ms = static_cast<int>(memory_sampler::interval.count());
    while (running || terminal_open) {
        pollfd polled[2] = {{running ? pidfd : -1, POLLIN, 0}, {terminal_open ? child.terminal : -1, POLLIN, 0}};
        if (poll(polled, 2, timeout_ms) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        memory.sample_when_due();
        if (polled[0].revents != 0) running = false;
        if (polled[1].revents != 0) terminal_open = drain_terminal(child.terminal);
    }
    close(pidfd);
}

}  // namespace

program_run run_program(const std::string& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& directory, terminal mode) {
    const clock::time_point start = clock::now();
    const started_child child = mode == terminal::pseudo ? start_under_terminal(program, arguments, directory)
                                                         : start_without_terminal(program, arguments, directory);
    program_run run;
    {
        memory_sampler memory(child.pid);
        watch(child, memory);
        run.peak_rss_anon_kib = memory.peak_rss_anon_kib();
        run.peak_hwm_kib = memory.peak_hwm_kib();
    }
    run.exit_code = wait_for_exit(child.pid);
    run.seconds = seconds_since(start);
    if (child.terminal >= 0) close(child.terminal);
    return run;
}

double run_floor(const std::filesystem::path& source, const std::filesystem::path& destination) {
    const clock::time_point start = clock::now();
    if (run_command({"cp", "-r", source.string(), destination.string()}) != 0)
        throw std::runtime_error("cp -r " + source.string() + " failed");
    fsync_files(destination);
    return seconds_since(start);
}

}  // namespace bench
