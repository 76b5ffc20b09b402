/*
 * Builds an strace command line from a request, runs it on a pseudo-terminal, and reads the log
 * back to choose where a later run is to be struck. The usual path starts with a logging run
 * through run_traced, whose log logged_calls turns into a list. A position in that list then
 * becomes a strike for the next run_traced. Positions count from 1 throughout, as strace's own
 * `when=` does. A strike without a path is counted over the paths bbs_paths gathers, so numbers
 * taken from a log fit a later run only if both start from the same tree, which pristine_copy puts
 * back.
 */
#include "tests/e2e/traced_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tests/e2e/repair_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// strace as Debian installs it, else the first one along the test's PATH.
std::string strace_program() {
    if (access("/usr/bin/strace", X_OK) == 0) return "/usr/bin/strace";
    if (const char* path = std::getenv("PATH")) {
        std::stringstream directories(path);
        for (std::string directory; std::getline(directories, directory, ':');) {
            const std::string candidate = directory + "/strace";
            // An empty PATH entry is passed over; joined as it stands it would give "/strace" in
            // the root folder.
            if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    throw std::runtime_error("strace not found: scripts/ensure-packages installs it");
}

// A lone "/" keeps its slash, so the root never turns into an empty path.
std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string strace_problem() {
    // The static makes the trial run happen once per process; later calls return the same text. A
    // missing strace comes back as text too, not as an exception.
    static const std::string problem = [] {
        pty_options options;
        try {
            options.program = strace_program();
        } catch (const std::exception& missing) {
            return std::string(missing.what());
        }
        options.arguments = {"-f", "-qq", "-o", "/dev/null", "--", "/bin/true"};
        options.environment = base_environment();
        const pty_result result = pty_run(options);
        if (result.exited && result.exit_code == 0) return std::string();
        return "strace cannot trace a program here (" + result.describe() + "): " + result.terminal;
    }();
    return problem;
}

// With first 2, last 4 and a path this gives "write #2..4 on /board/X signal=SIGKILL"; a `last`
// not above `first` shows no range.
std::string strike::describe() const {
    std::string text = syscall + " #" + std::to_string(first);
    if (last > first) text += ".." + std::to_string(last);
    if (!path.empty()) text += " on " + path;
    return text + " " + action;
}

pty_result run_traced(const traced_request& request) {
    // A set, because a call may be both logged and injected. Injected calls join the trace set as
    // well, so the log can hold calls that `logged` does not name.
    std::set<std::string> traced(request.logged.begin(), request.logged.end());
    std::vector<std::string> arguments = {"-f", "-qq", "-y", "-o", request.log.empty() ? "/dev/null" : request.log.string()};
    if (request.strike_at) {
        const strike& s = *request.strike_at;
        traced.insert(s.syscall);
        std::string when = std::to_string(s.first);
        // first 3 and last 5 give "when=3..5"; first 3 with last 0 gives "when=3", a single call.
        if (s.last > s.first) when += ".." + std::to_string(s.last);
        arguments.insert(arguments.end(), {"-e", "inject=" + s.syscall + ":" + s.action + ":when=" + when});
    }
    for (const std::string& inject : request.more_injects) {
        // "mmap:error=ENODEV" adds "mmap" to the trace set; text without a colon is taken whole.
        traced.insert(inject.substr(0, inject.find(':')));
        arguments.insert(arguments.end(), {"-e", "inject=" + inject});
    }
    std::string trace_set;
    for (const std::string& name : traced) trace_set += (trace_set.empty() ? "" : ",") + name;
    // Without a trace expression strace would trace every call, so an empty set has to be spelled
    // "none".
    if (trace_set.empty()) trace_set = "none";
    arguments.insert(arguments.end(), {"-e", "trace=" + trace_set});
    // The strike's own path replaces the board's paths instead of joining them, since a further -P
    // would let other files' calls into the count.
    if (request.strike_at && !request.strike_at->path.empty()) {
        arguments.insert(arguments.end(), {"-P", request.strike_at->path});
    } else {
        for (const std::string& path : bbs_paths(*request.bbs)) arguments.insert(arguments.end(), {"-P", path});
    }
    arguments.push_back("--");
    if (request.build->launcher) arguments.push_back(request.build->launcher);
    arguments.push_back(request.build->program);
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());

    pty_options options;
    options.program = strace_program();
    options.arguments = arguments;
    options.cwd = request.bbs->root;
    options.environment = base_environment();
    // LeakSanitizer cannot work under ptrace: a sanitized run that completes
    // under strace would end with its fatal error, not with its exit code.
    bool leaks_off = false;
    for (std::string& variable : options.environment) {
        // The option is appended to an existing ASAN_OPTIONS, which keeps its other settings; a
        // later value overrides an earlier one.
        if (variable.rfind("ASAN_OPTIONS=", 0) != 0) continue;
        variable += ":detect_leaks=0";
        leaks_off = true;
    }
    if (!leaks_off) options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    if (request.build->launcher_environment) {
        const std::vector<std::string> more = request.build->launcher_environment();
        options.environment.insert(options.environment.end(), more.begin(), more.end());
    }
    options.environment.push_back(std::string("PATH=") + repair_host_path);
    if (request.without_terminal) {
        options.stderr_route = output_route::pipe;
        options.before_exec = give_up_controlling_terminal;
    }
    return pty_run(options);
}

std::vector<std::string> logged_calls(const fs::path& log, const std::string& syscall) {
    std::ifstream in(log);
    if (!in) throw std::runtime_error("cannot read " + log.string());
    std::vector<std::string> calls;
    // The bracket keeps "write" from matching "writev(". A "<... fsync resumed>" line does not
    // match either, so an interrupted call is counted once, where it began.
    const std::string opening = syscall + "(";
    for (std::string line; std::getline(in, line);) {
        // "1234 renameat2(AT_FDCWD, ..." with -f, the process id first.
        std::size_t start = line.find_first_not_of("0123456789");
        if (start != std::string::npos && start > 0) start = line.find_first_not_of(' ', start);
        if (start == std::string::npos || line.compare(start, opening.size(), opening) != 0) continue;
        calls.push_back(line.substr(start));
    }
    return calls;
}

namespace {

// The path of a call's first descriptor as strace -y logs it,
// "fsync(14</board/DATA/X.NEW>) = 0" or, for a call that another thread's
// interrupts, "fsync(14</board/DATA/X.NEW> <unfinished ...>"; empty when it
// has none. No DOS name holds a '>'.
std::string descriptor_path_of(const std::string& call) {
    const std::size_t open = call.find('<');
    const std::size_t close = open == std::string::npos ? open : call.find('>', open);
    if (open == std::string::npos || close == std::string::npos) return {};
    return call.substr(open + 1, close - open - 1);
}

}  // namespace

strike strike_on_own_path(const std::vector<std::string>& calls, int call) {
    if (call < 1 || static_cast<std::size_t>(call) > calls.size())
        throw std::runtime_error("no call #" + std::to_string(call) + " among " + std::to_string(calls.size()));
    const std::string& chosen = calls[static_cast<std::size_t>(call) - 1];
    // `first` starts at 0 because the loop below counts the chosen call too, which leaves it at 1
    // or more.
    strike on_path{chosen.substr(0, chosen.find('(')), "", 0};
    on_path.path = descriptor_path_of(chosen);
    if (on_path.path.empty()) throw std::runtime_error("no descriptor path in " + chosen);
    // With calls on A, B, A and `call` 3, the strike is the 2nd on A. The list should hold one
    // system call only, as logged_calls returns it, since names are not compared here.
    for (int i = 0; i < call; ++i)
        if (descriptor_path_of(calls[static_cast<std::size_t>(i)]) == on_path.path) ++on_path.first;
    return on_path;
}

// The 0 for "not found" is no valid position: strike_on_own_path throws on it.
int first_call_holding(const std::vector<std::string>& calls, const std::string& text) {
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].find(text) != std::string::npos) return static_cast<int>(i) + 1;
    return 0;
}

std::vector<std::string> bbs_paths(const sample::sample_bbs& bbs) {
    std::set<std::string> paths;
    auto add = [&](const std::string& path) {
        if (path.empty()) return;
        paths.insert(path);
        paths.insert(without_trailing_slash(path));
        std::error_code ignored;
        // weakly_canonical accepts a path whose last parts do not exist yet, so files the run has
        // still to create are covered. An absolute `path` replaces bbs.root in the join.
        const fs::path resolved = fs::weakly_canonical(fs::absolute(bbs.root / path), ignored);
        if (!ignored) paths.insert(without_trailing_slash(resolved.string()));
    };
    // Renegade's own two files are found in the current directory, by name.
    add(bbs.exe_file);
    add(bbs.dat_file);
    for (const auto& [relative, content] : bbs.files) add((bbs.root / relative).string());
    const std::string& data = bbs.data_dir_string;
    // Names are appended to the data directory's text as it stands, so that text must end in its
    // separator. The empty name adds the folder itself, and both spellings of EXTENDED.DAT are
    // listed because host names are case-sensitive.
    for (const char* name : {"", ".", "EXTENDED.DAT", "extended.dat", "extended.new", "extended.old", "FBASES.DAT",
                             "veltrask.jnd", "veltrask.jnl"})
        add(data + name);
    add((bbs.root / bbs.data_folder).string());
    for (const sample::sample_area& area : bbs.areas) {
        add((bbs.root / area.folder).string());
        if (area.own_dir) add(area.area_dir);
        for (const char* extension : {".DIR", ".NEW", ".OLD"}) add(area_path(bbs, area, extension));
        add((bbs.root / area.dir_file).string());
        add((bbs.root / area.old_file).string());
    }
    return {paths.begin(), paths.end()};
}

// Whatever lay at `store` is deleted first. The store must lie outside the root, or restore()
// would delete the copy along with the tree.
pristine_copy::pristine_copy(const sample::sample_bbs& bbs, fs::path store) : root_(bbs.root), store_(std::move(store)) {
    fs::remove_all(store_);
    fs::copy(root_, store_, fs::copy_options::recursive);
}

void pristine_copy::restore() const {
    // Removing the tree first clears files a run added, and the copy without an overwrite option
    // would fail on files already there.
    fs::remove_all(root_);
    fs::copy(store_, root_, fs::copy_options::recursive);
}

std::vector<int> spread(int count, int wanted) {
    std::vector<int> picked;
    if (count <= 0) return picked;
    // A `wanted` of zero or less also picks every call.
    if (wanted <= 0 || count <= wanted) {
        for (int call = 1; call <= count; ++call) picked.push_back(call);
        return picked;
    }
    for (int i = 0; i < wanted; ++i) {
        // Adding half the divisor rounds to the nearest call: count 10 and wanted 3 give 1, 6 and
        // 10, the middle step of 4.5 becoming 5. The product is formed in long long so that a
        // large count does not overflow int.
        const int call = 1 + static_cast<int>((static_cast<long long>(i) * (count - 1) + (wanted - 1) / 2) / (wanted - 1));
        if (picked.empty() || picked.back() != call) picked.push_back(call);
    }
    return picked;
}

}  // namespace e2e
