// Runs a veltrask build under strace (Debian's strace), which logs the run's
// system calls and, at a chosen call, kills the run or makes the call fail:
// how the crash and fault-injection tests strike at an exact point of a real
// run. Only calls on the sample BBS's own files and folders count (strace -P),
// so the screen's writes to the terminal, whose number depends on timing, do
// not move the points.
//
// The sample BBS must lie where it was generated (its data directory is an
// absolute host path); a test restores it from a pristine copy between runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/pty_run.h"
#include "tests/e2e/sample_tree.h"
#include "tests/e2e/veltrask_run.h"

namespace e2e {

// What strace does at one call, or at a range of calls, of one system call.
struct strike {
    std::string syscall;  // "renameat2", "write", ...
    std::string action;   // strace's inject action: "signal=SIGKILL", "error=EIO"
    int first = 1;        // the first call struck, counted from 1 among the calls on the BBS's files
    int last = 0;         // the last one; 0: only `first`
    // Non-empty: only the calls on this one path count (and are logged).
    // strace counts the calls of each thread apart, so a point of a run
    // whose calls are spread over threads is found by its own path.
    std::string path = {};

    // "renameat2 #3 signal=SIGKILL", for traces and failure messages.
    std::string describe() const;
};

struct traced_request {
    const veltrask_build* build = nullptr;
    const sample::sample_bbs* bbs = nullptr;
    std::vector<std::string> logged;        // system calls written to `log`
    std::filesystem::path log;              // empty: no log
    std::optional<strike> strike_at;        // none: the run is only logged
    std::vector<std::string> more_injects;  // further strace injections, e.g. "mmap:error=ENODEV"
    // Runs as a scheduled job does, with no controlling terminal; standard
    // error then goes to pty_result::stderr_bytes.
    bool without_terminal = false;
    std::vector<std::string> arguments;     // the run's own, e.g. "--check"
};

// Empty when strace can trace a program here; else what goes wrong (no
// strace installed, or ptrace not permitted, as in some containers).
std::string strace_problem();

// Runs the build in the tree's root under strace, as run_repair does without
// it. A run killed by a signal reports that signal, as strace passes it on.
pty_result run_traced(const traced_request& request);

// The calls of `syscall` in a log that run_traced wrote, one line each, in
// the order the run made them (a striking strike's own call included).
std::vector<std::string> logged_calls(const std::filesystem::path& log, const std::string& syscall);

// A strike (its action still to be chosen) at the `call`th of `calls` (as
// logged_calls gives them, counted from 1), counted among the calls on that
// call's own path: the same point of the run whichever thread makes it.
strike strike_on_own_path(const std::vector<std::string>& calls, int call);

// The first of `calls` (as logged_calls gives them) whose line holds `text`,
// counted from 1; 0 when there is none.
int first_call_holding(const std::vector<std::string>& calls, const std::string& text);

// Every path the run may use for the tree's files and folders, as the run
// names them and as the host resolves them: what strace restricts to.
std::vector<std::string> bbs_paths(const sample::sample_bbs& bbs);

// A copy of a tree that a test puts back before each run.
class pristine_copy {
public:
    // Copies `bbs.root` into `store`.
    pristine_copy(const sample::sample_bbs& bbs, std::filesystem::path store);
    // Makes `bbs.root` exactly the copy again.
    void restore() const;

private:
    std::filesystem::path root_;
    std::filesystem::path store_;
};

// Picks about `wanted` call numbers spread evenly over 1..count, always with
// the first and the last; all of them when there are no more than `wanted`.
std::vector<int> spread(int count, int wanted);

}  // namespace e2e
