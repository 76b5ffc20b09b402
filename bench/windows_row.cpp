// Wine is made ready once (its prefix, its server), then each round runs the
// three commands in an order that moves on by one each round.
#include "bench/windows_row.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstdlib>

#include "bench/child_process.h"
#include "bench/interrupt.h"
#include "bench/shapes.h"
#include "bench/timed_runs.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// How long wine's server stays after its last program: longer than any
// gap between two runs of the row.
constexpr const char* server_persistence = "-p60";

// Used only to see whether a prefix is there already. Without WINEPREFIX and HOME the answer is
// /.wine.
fs::path wine_prefix() {
    if (const char* prefix = std::getenv("WINEPREFIX")) return prefix;
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".wine";
}

// Runs a wine command outside any terminal (its server would otherwise hold
// the benchmark's output open after it ends) and returns its exit code.
int run_detached(const std::string& program, const std::vector<std::string>& arguments, const fs::path& directory) {
    return wait_for_exit(start_without_terminal(program, arguments, directory).pid);
}

// A prefix made on the first run takes several seconds, and a server
// started by the first timed run would be timed with it.
void make_wine_ready(const windows_programs& programs, const fs::path& work) {
    // Set before the first wine command, so that it holds for all of them; the 1 replaces a value
    // already in the environment.
    setenv("WINEDEBUG", "-all", 1);
    if (!fs::exists(wine_prefix())) {
        std::printf("  making wine's prefix %s\n", wine_prefix().c_str());
        // The exit code is not looked at here, because the --version run below decides whether
        // wine works.
        run_detached(programs.wine, {"wineboot", "--init"}, work);
    }
    // Without a wineserver on PATH this step is skipped, and the server's usual lifetime applies.
    const std::string server = find_on_path("wineserver");
    if (!server.empty()) run_detached(server, {server_persistence}, work);
    // Both a check and a warm-up: an unusable wine stops the row before any round is timed, and
    // the first start of the program falls outside the measurements.
    if (run_detached(programs.wine, {programs.exe, "--version"}, work) != 0)
        throw std::runtime_error("wine cannot run " + programs.exe);
}

enum class command { windows, posix, startup, essential };

std::vector<command> round_order(int round, bool with_essential) {
    std::vector<command> order = {command::windows, command::posix, command::startup};
    if (with_essential) order.push_back(command::essential);
    // Each command takes each place in the order in turn, so none always runs first. With four
    // commands, round 1 runs posix, startup, essential, windows, and round 4 is back at the order
    // of round 0. The remainder keeps the offset inside the vector for any number of rounds.
    std::rotate(order.begin(), order.begin() + round % static_cast<int>(order.size()), order.end());
    return order;
}

// Needs no copy of the tree, since --version is run in the work folder itself. A failed run leaves
// its round's slot empty, so its time cannot enter the results, and it is counted in wrong_runs.
void time_startup(const windows_programs& programs, const fs::path& work, int round, windows_result& result) {
    const program_run run = run_program(programs.wine, {programs.exe, "--version"}, work, terminal::none);
    const bool right = run.exit_code == 0;
    std::printf("  round %d  %-14s %8.3f s  %s\n", round + 1, "wine start-up", run.seconds, right ? "ok" : "WRONG");
    result.startup_seconds[static_cast<std::size_t>(round)] = right ? std::optional(run.seconds) : std::nullopt;
    if (!right) ++result.wrong_runs;
}

// Times one repair on its own copy and files the result under its round. The time is kept only
// when the run exited with 0 and passed `check`; otherwise the slot stays empty and wrong_runs
// goes up.
void time_repair(const shape_trees& trees, int round, const char* label, const std::string& program,
                 const std::vector<std::string>& arguments, round_seconds& seconds, windows_result& result,
                 tree_check check = tree_check::contents) {
    const checked_run checked = run_on_copy(trees, round, label, program, arguments, terminal::none, check);
    seconds[static_cast<std::size_t>(round)] = checked.right ? std::optional(checked.run.seconds) : std::nullopt;
    if (!checked.right) ++result.wrong_runs;
}

}  // namespace

// 120,000 records in all, with each area's .DIR in its own folder.
shape windows_shape() { return {"150x800", 150, 800, false}; }

std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // Takes PATH apart at the colons. For "/usr/bin:/bin" the pieces are 0 to 8 and 9 to 13; then
    // start becomes 14, beyond the size of 13, and the loop ends. The last piece has no colon
    // after it, so min turns npos into the size.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        // Empty entries are skipped by end > start. The result is made absolute because the
        // program is later started in another directory, where a relative PATH entry would lead
        // elsewhere.
        if (end > start && access(candidate.c_str(), X_OK) == 0) return fs::absolute(candidate).string();
        start = end + 1;
    }
    return {};
}

windows_result measure_windows_row(const windows_programs& programs, int runs, const fs::path& work) {
    windows_result result;
    result.measured = windows_shape();
    const shape_trees trees{work, work / "pristine", work / "expected"};
    std::printf("Windows row %s: %s under %s beside %s\n", result.measured.name.c_str(), programs.exe.c_str(),
                programs.wine.c_str(), programs.posix.c_str());
    // Flushed before the generator's child process is forked, which would otherwise inherit the
    // unwritten line in its copy of the buffer.
    std::fflush(stdout);
    write_shape_trees(result.measured, sample::layout_146, trees.pristine, trees.expected);
    make_wine_ready(programs, work);
    const bool with_essential = !programs.essential.empty();
    // The timing functions store by round index and do not append, so every vector needs its full
    // length before the first round.
    for (round_seconds* seconds : {&result.windows_seconds, &result.posix_seconds, &result.startup_seconds})
        seconds->resize(static_cast<std::size_t>(runs));
    // Stays empty when there is no essential program.
    if (with_essential) result.essential_seconds.resize(static_cast<std::size_t>(runs));
    const std::vector<std::string> floor_arguments = essential_arguments(result.measured, sample::layout_146);
    for (int round = 0; round < runs; ++round) {
        for (const command next : round_order(round, with_essential)) {
            stop_if_interrupted();
            if (next == command::windows)
                time_repair(trees, round, "wine", programs.wine, {programs.exe}, result.windows_seconds, result);
            if (next == command::posix)
                time_repair(trees, round, "posix", programs.posix, {}, result.posix_seconds, result);
            if (next == command::startup) time_startup(programs, work, round, result);
            if (next == command::essential) {
                // The floor copies blocks uncleaned: only its files are checked.
                std::vector<std::string> arguments = {programs.essential};
                // Wine takes the program to run as its first argument; the floor's own arguments
                // follow it.
                arguments.insert(arguments.end(), floor_arguments.begin(), floor_arguments.end());
                time_repair(trees, round, "wine essential", programs.wine, arguments, result.essential_seconds, result,
                            tree_check::entries);
            }
            // Shows each result at once, even when the output goes to a file or a pipe.
            std::fflush(stdout);
        }
    }
    fs::remove_all(trees.pristine);
    fs::remove_all(trees.expected);
    return result;
}

}  // namespace bench
