/*
 * Starts programs under wine as child processes and collects what they say. The argument and
 * environment lists are built before each fork, so the child has little left to do but arrange its
 * descriptors and call execve. A file holder stays alive behind a pipe until its object is
 * destroyed, while a detached run is waited for and its output read back from files. Starting
 * wine's server ends with such a detached run, which brings up the rest of wine away from any
 * terminal.
 */
#include "tests/wine/windows_builds.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// execve's argument or environment list, pointing into `strings`, which
// must outlive it.
std::vector<char*> exec_list(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    // execve finds the end of either list by this null pointer.
    list.push_back(nullptr);
    return list;
}

// Waits until the child has ended, starting again when a signal interrupts the wait, so that no
// zombie stays behind.
void reap(int pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::vector<std::string> wine_environment() {
    std::vector<std::string> environment = {"WINEDEBUG=-all", std::string("WINELOADER=") + VELTRASK_WINE};
    // Passed on just when set, since constructing a string from getenv's null would be undefined.
    for (const char* name : {"HOME", "WINEPREFIX"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

std::string wine_path(const std::filesystem::path& host) {
    // Made absolute first, because the drive stands for the host's root: a/b seen from /tmp
    // becomes Z:\tmp\a\b.
    std::string path = "Z:" + std::filesystem::absolute(host).string();
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

windows_file_holder::windows_file_holder(const std::filesystem::path& file) {
    int input[2], output[2];
    // Close-on-exec drops the child's copy of the write end at execve; with it open, the holder's
    // standard input would never end. The copies dup2 makes do not carry the flag.
    if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        throw std::runtime_error("pipe failed");
    }
    const std::string target = wine_path(file);
    std::vector<std::string> strings = {VELTRASK_WINE, VELTRASK_HOLD_FILE_EXE, target};
    std::vector<std::string> environment = wine_environment();
    std::vector<char*> argv = exec_list(strings), envp = exec_list(environment);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(input[0]);
    // Without this the read below would not see the end of the output when the holder dies without
    // a word.
    close(output[1]);
    release_ = input[1];
    std::string said;
    char byte;
    ssize_t got;
    while ((got = read(output[0], &byte, 1)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || byte == '\n') break;
        said += byte;
    }
    close(output[0]);
    // The C runtime on Windows may write the newline as "\r\n", and the loop stops at "\n", which
    // leaves the "\r".
    if (said != "held" && said != "held\r") {
        // An object whose constructor throws gets no destructor call, so the pipe is closed and
        // the child reaped here.
        this->~windows_file_holder();
        throw std::runtime_error("hold_file.exe could not hold " + target + ": \"" + said + "\"");
    }
}

windows_file_holder::~windows_file_holder() {
    // Has to come before reap: the holder reads until its input ends, and waiting first would
    // block for good.
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) reap(pid_);
    pid_ = -1;
}

void start_wine_outside_terminals() {
    static bool started = false;
    if (started) return;
    started = true;
    // Lingers for a while after its last program ends, so that consecutive
    // test processes find it running.
    std::vector<std::string> strings = {VELTRASK_WINESERVER, "-p15"};
    std::vector<std::string> environment = wine_environment();
    std::vector<char*> argv = exec_list(strings), envp = exec_list(environment);
    const pid_t server = fork();
    if (server == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (server > 0) reap(server);  // a server already running makes this one end at once
    const std::filesystem::path here = std::filesystem::temp_directory_path();
    // Run for its side effect, the services wine starts with a first program; the result is
    // dropped.
    run_detached(windows_builds[0], run_in(here).arguments({"--version"}));
}

detached_result run_detached(const veltrask_build& build, const veltrask_request& request) {
    const pty_options options = veltrask_options(build, request);
    // Beside the folder the run works in, so that a tree comparison never sees them.
    const std::filesystem::path out = request.cwd.parent_path() / ".detached-stdout";
    const std::filesystem::path err = request.cwd.parent_path() / ".detached-stderr";
    std::vector<std::string> strings = {options.program};
    strings.insert(strings.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = options.environment;
    std::vector<char*> argv = exec_list(strings), envp = exec_list(environment);
    const std::string cwd = options.cwd.string(), out_name = out.string(), err_name = err.string();

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        setsid();  // no controlling terminal from here on
        const int null = open("/dev/null", O_RDONLY);
        // Opened before chdir, so that a relative name means the same file here as when the parent
        // reads it back.
        const int out_fd = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 marks a failed setup, 127 below a program that could not be executed.
        if (null < 0 || out_fd < 0 || err_fd < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        dup2(null, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    detached_result result;
    // A run killed by a signal keeps the -1.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.stdout_bytes = read_file(out);
    result.stderr_bytes = read_file(err);
    // Both outputs are in memory by now, and the next run beside this folder uses the same names.
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

}  // namespace e2e
