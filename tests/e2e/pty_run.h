// Runs a program under a pseudo-terminal, as a user runs it from a shell:
// the pty is its controlling terminal (/dev/tty) and, unless told otherwise,
// its standard input, output and error. Everything the program sends to the
// terminal is collected until the terminal closes, then the program is
// reaped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Where the child's standard output or standard error goes.
enum class output_route {
    terminal,  // the pty, like the rest of the screen
    pipe,      // collected separately into pty_result
    file,      // a file, created or emptied
};

struct pty_options {
    std::string program;                 // path of the executable
    std::vector<std::string> arguments;  // argv[1] on; argv[0] is `program`
    std::filesystem::path cwd;           // empty: the test's own
    std::vector<std::string> environment;  // exactly the child's environment, "NAME=value"
    unsigned short columns = 80;
    unsigned short rows = 25;

    output_route stdout_route = output_route::terminal;
    output_route stderr_route = output_route::terminal;
    std::filesystem::path stdout_file;  // for output_route::file
    std::filesystem::path stderr_file;

    // RLIMIT_FSIZE for the child, with SIGXFSZ ignored, so that a write past
    // the limit fails with EFBIG as on a full disk.
    std::optional<std::uint64_t> file_size_limit;  // bytes
    // Runs in the child after fork, just before exec. Keep it to system calls.
    std::function<void()> before_exec;
    // A guard against a hung program (it is then killed); not a time limit
    // that any test relies on.
    int hang_guard_seconds = 120;
};

struct pty_result {
    std::string terminal;       // every byte sent to the terminal
    std::string stdout_bytes;   // with output_route::pipe
    std::string stderr_bytes;
    bool exited = false;        // ended by exit, with exit_code
    int exit_code = -1;
    int signal = 0;             // the signal that ended it, when not exited
    bool hung = false;          // killed by the hang guard

    // "exit code 5", "killed by signal 6", for failure messages.
    std::string describe() const;
};

// Throws std::runtime_error when the pty or the child cannot be made. An
// exec that fails ends the child with exit code 127.
pty_result pty_run(const pty_options& options);

// For pty_options::before_exec: the child gives up its controlling
// terminal, as a scheduled job has none; its standard streams stay where
// they were routed.
void give_up_controlling_terminal();

// A minimal environment: LANG=C.UTF-8 and TERM=xterm, plus the sanitizer
// settings of the test's own environment. No PATH: add it when wanted.
std::vector<std::string> base_environment();

// Sets "NAME=value" in an environment in place of any entry of that name.
void set_variable(std::vector<std::string>& environment, const std::string& entry);

// Removes every entry of that name, so that the child runs without it.
void unset_variable(std::vector<std::string>& environment, const std::string& name);

}  // namespace e2e
