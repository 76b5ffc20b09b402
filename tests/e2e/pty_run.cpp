/*
 * Forks a child onto a new pseudo-terminal and gathers what it writes there and into its pipes.
 * The pipes are made before the fork so that both sides hold them. The child then sets its
 * signals, limit, folder and outputs, runs the caller's hook and execs, while the parent polls
 * until each source has ended, and only then reaps. A failed system call in the parent throws, but
 * one in the child ends it with 126 or 127, which the caller sees as an ordinary exit.
 */
#include "tests/e2e/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if __has_include(<pty.h>)
#include <pty.h>
#else
#include <util.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace e2e {
namespace {

// Leaves by _exit, so that exit handlers and stdio buffers copied from the parent by the fork do
// not run or flush twice.
[[noreturn]] void fail_in_child(const char* what) {
    // Saved first, since the writes below may change errno.
    const int error = errno;
    const char* reason = std::strerror(error);
    (void)!write(STDERR_FILENO, what, std::strlen(what));
    (void)!write(STDERR_FILENO, ": ", 2);
    (void)!write(STDERR_FILENO, reason, std::strlen(reason));
    (void)!write(STDERR_FILENO, "\n", 1);
    // A missing working folder (ENOENT) gives 127 just as a missing program does; a failed dup2
    // with EBADF gives 126.
    _exit(error == ENOENT || error == EACCES ? 127 : 126);
}

void close_quietly(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// An end of -1 marks a pipe that was not asked for.
struct pipe_pair {
    int read_end = -1;
    int write_end = -1;
};

// Both ends close on exec. The copy that dup2 makes does not inherit that flag, so the program
// keeps only its routed descriptor.
pipe_pair make_pipe() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return {fds[0], fds[1]};
}

// In the child: points `target` (1 or 2) where its route says.
void route_output(int target, output_route route, const pipe_pair& pipe, const char* file) {
    // The terminal route needs no step, as forkpty has already put the pty on 0, 1 and 2.
    if (route == output_route::pipe) {
        if (dup2(pipe.write_end, target) < 0) fail_in_child("dup2");
    } else if (route == output_route::file) {
        const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) fail_in_child(file);
        if (dup2(fd, target) < 0) fail_in_child("dup2");
        close(fd);
    }
}

// Reads what is there; false once the source is done (end of file, or EIO:
// every holder of the pty's slave side has closed it).
bool drain(int fd, std::string& into) {
    char buffer[65536];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            // One read per call: the descriptors block, so a second read could wait for data that
            // is not there. Poll reports again whatever is left.
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return true;
        return false;
    }
}

}  // namespace

std::string pty_result::describe() const {
    // Tested first, because a run killed by the guard normally carries a signal too.
    if (hung) return "hung and killed";
    if (exited) return "exit code " + std::to_string(exit_code);
    return "killed by signal " + std::to_string(signal);
}

void give_up_controlling_terminal() {
    // Giving up the terminal hangs up its foreground group, this process
    // among them: the hang-up is ignored meanwhile.
    signal(SIGHUP, SIG_IGN);
    const int terminal = open("/dev/tty", O_RDWR);
    if (terminal >= 0) {
        ioctl(terminal, TIOCNOTTY);
        close(terminal);
    }
    // An ignored signal stays ignored across exec, so the default is put back for the program.
    signal(SIGHUP, SIG_DFL);
}

std::vector<std::string> base_environment() {
    std::vector<std::string> environment = {"LANG=C.UTF-8", "TERM=xterm"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}

void set_variable(std::vector<std::string>& environment, const std::string& entry) {
    unset_variable(environment, entry.substr(0, entry.find('=')));
    environment.push_back(entry);
}

void unset_variable(std::vector<std::string>& environment, const std::string& name) {
    // With the "=", removing TERM leaves TERMINFO alone.
    const std::string prefix = name + "=";
    std::erase_if(environment, [&](const std::string& existing) { return existing.starts_with(prefix); });
}

pty_result pty_run(const pty_options& options) {
    // Everything the child needs is made before fork: after it, the child
    // only makes system calls.
    std::vector<std::string> argument_strings;
    argument_strings.push_back(options.program);
    argument_strings.insert(argument_strings.end(), options.arguments.begin(), options.arguments.end());
    // These pointers lead into argument_strings, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& argument : argument_strings) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment_strings = options.environment;
    std::vector<char*> envp;
    for (std::string& entry : environment_strings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string cwd = options.cwd.string();
    const std::string stdout_file = options.stdout_file.string();
    const std::string stderr_file = options.stderr_file.string();

    pipe_pair out_pipe, err_pipe;
    if (options.stdout_route == output_route::pipe) out_pipe = make_pipe();
    if (options.stderr_route == output_route::pipe) err_pipe = make_pipe();

    winsize size{};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));

    if (child == 0) {
        // A blocked signal mask would survive exec.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (options.file_size_limit) {
            const auto bytes = static_cast<rlim_t>(*options.file_size_limit);
            const rlimit limit{bytes, bytes};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) fail_in_child("setrlimit");
            signal(SIGXFSZ, SIG_IGN);
        }
        // Comes before the routing, so a relative output file, like a relative program path, is
        // resolved in the new folder.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) fail_in_child(cwd.c_str());
        route_output(STDOUT_FILENO, options.stdout_route, out_pipe, stdout_file.c_str());
        route_output(STDERR_FILENO, options.stderr_route, err_pipe, stderr_file.c_str());
        if (options.before_exec) options.before_exec();
        execve(argv[0], argv.data(), envp.data());
        fail_in_child(argv[0]);
    }

    // While the parent held a write end, its own reads would never see end of file.
    close_quietly(out_pipe.write_end);
    close_quietly(err_pipe.write_end);
    pty_result result;
    struct source {
        int fd;
        std::string* into;
    };
    std::vector<source> open_sources = {{master, &result.terminal}};
    if (out_pipe.read_end >= 0) open_sources.push_back({out_pipe.read_end, &result.stdout_bytes});
    if (err_pipe.read_end >= 0) open_sources.push_back({err_pipe.read_end, &result.stderr_bytes});

    const auto guard_end = std::chrono::steady_clock::now() + std::chrono::seconds(options.hang_guard_seconds);
    while (!open_sources.empty()) {
        std::vector<pollfd> polled;
        for (const source& s : open_sources) polled.push_back({s.fd, POLLIN, 0});
        // Wakes at least once a second, so that the guard is checked even when the program is
        // silent.
        const int ready = poll(polled.data(), polled.size(), 1000);
        if (ready < 0 && errno != EINTR) break;
        // Runs backwards so that an erase moves only sources already handled: with three, erasing
        // index 1 shifts the old 2, and index 0 still matches polled[0].
        for (std::size_t i = polled.size(); i-- > 0;) {
            // A hang-up sets revents though only POLLIN was asked for, and drain then finds the
            // end.
            if (polled[i].revents == 0) continue;
            if (!drain(open_sources[i].fd, *open_sources[i].into)) open_sources.erase(open_sources.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Kills once and keeps looping, so output already sent is still collected.
        if (!result.hung && std::chrono::steady_clock::now() > guard_end) {
            kill(child, SIGKILL);
            result.hung = true;
        }
    }
    close_quietly(master);
    close_quietly(out_pipe.read_end);
    close_quietly(err_pipe.read_end);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace e2e
