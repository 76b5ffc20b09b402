// fork and exec with a close-on-exec pipe that tells the parent when the
// child has been executed.
#include "bench/child_process.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "bench/interrupt.h"

namespace bench {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// A pipe whose write end the child holds until exec closes it.
struct exec_barrier {
    int read_end = -1;
    int write_end = -1;

    exec_barrier() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
        read_end = ends[0];
        write_end = ends[1];
    }

    // In the child, when exec failed: pass errno on and end.
    [[noreturn]] void child_failed() {
        const int error = errno;
        [[maybe_unused]] const auto ignored = write(write_end, &error, sizeof error);
        _exit(127);
    }

    // In the parent: waits until the child has been executed or has failed.
    void wait_in_parent() {
        close(write_end);
        int error = 0;
        while (read(read_end, &error, sizeof error) < 0 && errno == EINTR) {
        }
        close(read_end);
    }
};

std::vector<char*> argv_of(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// The program's argv: its path, then the arguments.
std::vector<std::string> command_of(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

}  // namespace

started_child start_without_terminal(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::filesystem::path& directory) {
    const std::string folder = directory.string();
    std::vector<std::string> command = command_of(program, arguments);
    const std::vector<char*> argv = argv_of(command);
    exec_barrier barrier;
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        setsid();  // no controlling terminal: the screen goes to standard error
        if (chdir(folder.c_str()) != 0) barrier.child_failed();
        const int null = open("/dev/null", O_RDWR);
        if (null < 0) barrier.child_failed();
        for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
        execv(argv[0], argv.data());
        barrier.child_failed();
    }
    set_current_child(child);
    barrier.wait_in_parent();
    return {child, -1};
}

started_child start_under_terminal(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& directory) {
    const std::string folder = directory.string();
    std::vector<std::string> command = command_of(program, arguments);
    const std::vector<char*> argv = argv_of(command);
    // A terminal that is drawn on, whatever TERM the benchmark was started
    // with: TERM=dumb or none would leave the screen undrawn. Made before the
    // fork, as the child may only make system calls.
    std::vector<std::string> environment = {"TERM=xterm"};
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "TERM=", 5) != 0) environment.push_back(*entry);
    const std::vector<char*> envp = argv_of(environment);
    exec_barrier barrier;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) fail("forkpty");
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) barrier.child_failed();
        execve(argv[0], argv.data(), envp.data());
        barrier.child_failed();
    }
    set_current_child(child);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    barrier.wait_in_parent();
    return {child, master};
}

int wait_for_exit(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) fail("waitpid");
    }
    set_current_child(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run_command(const std::vector<std::string>& arguments) {
    std::vector<std::string> strings = arguments;
    const std::vector<char*> argv = argv_of(strings);
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    set_current_child(child);
    return wait_for_exit(child);
}

}  // namespace bench
