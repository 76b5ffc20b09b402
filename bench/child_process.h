// Starting and ending child processes: the measured program without a
// terminal or under a pseudo-terminal, and plain commands such as cp.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct started_child {
    pid_t pid = -1;
    int terminal = -1;  // the pseudo-terminal's master side, -1 when there is none
};

// Both start `program` (an absolute path) with `arguments` in `directory`
// and return once it has been executed (or has failed to be, and so exits with 127), so that
// whatever is read from /proc/PID afterwards is the program's own.

// In a session of its own without a controlling terminal, standard input,
// output and error on /dev/null.
started_child start_without_terminal(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::filesystem::path& directory);

// On the slave side of a new 80 x 25 pseudo-terminal, its controlling
// terminal; the master side is returned, non-blocking.
started_child start_under_terminal(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& directory);

// Reaps the child; its exit code, or 128 + the signal that ended it.
int wait_for_exit(pid_t child);

// Runs a command found along PATH with inherited standard streams and
// returns its exit code as wait_for_exit does.
int run_command(const std::vector<std::string>& arguments);

}  // namespace bench
