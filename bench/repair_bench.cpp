// The benchmark. For each BBS shape it generates a tree once, then over
// several rounds times four commands, each on a fresh copy of the tree: two
// floors (cp -r of the tree and an fsync of every copied file; the
// essential I/O of a repair, essential_io), veltrask without a terminal,
// and veltrask under an 80 x 25 pseudo-terminal. Every veltrask run must
// exit with 0 and leave exactly the tree the generator expects, and every
// essential_io run exit with 0 and leave the same files, or it is reported
// WRONG and not counted. With --windows it then times the Windows build
// under wine on one more board (bench/windows_row.h). It prints the
// medians, the ratios of each round's runs, the memory peaks and whether
// each target is met. bench/run builds it and runs it. Usage:
//   repair_bench [--runs N] [--shapes 500x2000,5000x200,50x2000] [--program PATH] [--layout 146|148]
//                [--windows EXE [--wine LOADER] [--windows-essential EXE]] [--baseline PATH]
// Exit code 0 when every run was right and every target met, 1 when not,
// 2 for a bad command line, 130 when interrupted.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/interrupt.h"
#include "bench/measure.h"
#include "bench/report.h"
#include "bench/shapes.h"
#include "bench/timed_runs.h"
#include "bench/trees.h"
#include "bench/windows_row.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr const char usage[] =
    "usage: repair_bench [--runs N] [--shapes LIST] [--program PATH] [--layout 146|148]\n"
    "                    [--windows EXE [--wine LOADER] [--windows-essential EXE]]\n"
    "                    [--baseline PATH]\n"
    "  --runs N        rounds per shape, each running every command once (default 3)\n"
    "  --shapes LIST   comma-separated AREASxFILES shapes (default 500x2000,5000x200,50x2000)\n"
    "  --program PATH  the veltrask to measure (default: the one built beside this benchmark)\n"
    "  --layout 146|148  bytes of each file record (default 146); 148 is the layout of\n"
    "                  Renegade's builds from 1999 on, whose RENEGADE.EXE no table knows:\n"
    "                  veltrask runs with //F and reads every .DIR once before its scan\n"
    "  --windows EXE   also time this veltrask.exe under wine on a board of 150 x 800\n"
    "  --wine LOADER   wine's loader for --windows (default: wine along PATH)\n"
    "  --windows-essential EXE  also time this Windows build of the essential floor\n"
    "                  under wine in the Windows row\n"
    "  --baseline PATH also time this other veltrask (say, a build of the code before a\n"
    "                  change) without a terminal in every round: an A/B in one run\n";

struct bench_options {
    int runs = 3;
    std::vector<shape> shapes = standard_shapes();
    std::string program = VELTRASK_EXE;
    sample::record_layout layout = sample::layout_146;
    std::string windows_exe;  // empty: no Windows row
    std::string windows_essential;  // the essential floor's Windows build; empty: not timed
    std::string wine;
    std::string baseline;  // empty: no A/B

    // A board of 148-byte records is of a version only the force argument runs.
    std::vector<std::string> arguments() const {
        return layout == sample::layout_148 ? std::vector<std::string>{"//F"} : std::vector<std::string>{};
    }

};

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "repair_bench: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

bench_options parse_options(int argc, char** argv) {
    bench_options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) usage_error(flag + " wants a value");
        const std::string value = argv[++i];
        if (flag == "--runs") {
            options.runs = std::atoi(value.c_str());
            if (options.runs < 1) usage_error("--runs wants a positive number");
        } else if (flag == "--shapes") {
            try {
                options.shapes = parse_shapes(value);
            } catch (const std::invalid_argument& error) {
                usage_error(error.what());
            }
        } else if (flag == "--program") {
            options.program = value;
        } else if (flag == "--layout") {
            if (value != "146" && value != "148") usage_error("--layout wants 146 or 148");
            options.layout = value == "148" ? sample::layout_148 : sample::layout_146;
        } else if (flag == "--windows") {
            options.windows_exe = fs::absolute(value).string();
        } else if (flag == "--windows-essential") {
            options.windows_essential = fs::absolute(value).string();
        } else if (flag == "--wine") {
            options.wine = fs::absolute(value).string();
        } else if (flag == "--baseline") {
            options.baseline = fs::absolute(value).string();
        } else {
            usage_error("unknown option " + flag);
        }
    }
    // Absolute, since the program is started in the tree's root.
    options.program = fs::absolute(options.program).string();
    if (access(options.program.c_str(), X_OK) != 0) usage_error(options.program + " is not an executable file");
    if (!options.baseline.empty() && access(options.baseline.c_str(), X_OK) != 0)
        usage_error(options.baseline + " is not an executable file");
    if (!options.windows_exe.empty()) {
        if (options.wine.empty()) options.wine = find_on_path("wine");
        if (options.wine.empty()) usage_error("--windows: no wine along PATH; give --wine");
        if (access(options.windows_exe.c_str(), R_OK) != 0) usage_error(options.windows_exe + " cannot be read");
    }
    if (!options.windows_essential.empty()) {
        if (options.windows_exe.empty()) usage_error("--windows-essential needs --windows");
        if (access(options.windows_essential.c_str(), R_OK) != 0)
            usage_error(options.windows_essential + " cannot be read");
    }
    return options;
}

// A new folder below the temporary directory ($TMPDIR or /tmp), removed with
// everything in it when the benchmark ends, however it ends.
class work_folder {
public:
    work_folder() {
        std::string name = (fs::temp_directory_path() / "veltrask-bench.XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot create a folder in " + name);
        path_ = name;
    }
    ~work_folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    work_folder(const work_folder&) = delete;
    work_folder& operator=(const work_folder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

enum class command { floor, essential, no_terminal, terminal, baseline };

// The order of the commands in a round; each round starts one later, so
// that no command always follows the same one.
std::vector<command> round_order(int round, bool with_baseline) {
    std::vector<command> order = {command::floor, command::essential, command::no_terminal, command::terminal};
    if (with_baseline) order.push_back(command::baseline);
    std::rotate(order.begin(), order.begin() + round % static_cast<int>(order.size()), order.end());
    return order;
}

void time_floor(const shape_trees& trees, int round, shape_result& result) {
    const fs::path copy = fresh_copy(trees);
    const fs::path destination = trees.work / "floor";
    const double seconds = run_floor(copy, destination);
    result.floor_seconds[static_cast<std::size_t>(round)] = seconds;
    std::printf("  round %d  %-14s %8.3f s\n", round + 1, "copy floor", seconds);
    fs::remove_all(destination);
    fs::remove_all(copy);
}

// The essential floor writes the blocks uncleaned, so only its files are
// checked, not their bytes.
void time_essential(const shape_trees& trees, const bench_options& options, int round, shape_result& result) {
    const checked_run checked = run_on_copy(trees, round, "essential", ESSENTIAL_IO_EXE,
                                            essential_arguments(result.measured, options.layout), terminal::none,
                                            tree_check::entries);
    if (checked.right) result.essential_seconds[static_cast<std::size_t>(round)] = checked.run.seconds;
    else ++result.wrong_runs;
}

// The other veltrask of an A/B, checked as veltrask is; its memory is not
// veltrask's and is not counted in the peaks.
void time_baseline(const shape_trees& trees, const bench_options& options, int round, shape_result& result) {
    const checked_run checked = run_on_copy(trees, round, "baseline", options.baseline, options.arguments(),
                                            terminal::none, tree_check::contents);
    if (checked.right) result.baseline_seconds[static_cast<std::size_t>(round)] = checked.run.seconds;
    else ++result.wrong_runs;
}

void time_veltrask(const shape_trees& trees, const bench_options& options, int round, terminal mode,
                   shape_result& result) {
    const checked_run checked = run_on_copy(trees, round, mode == terminal::pseudo ? "pty" : "no terminal",
                                            options.program, options.arguments(), mode, tree_check::contents);
    if (!checked.right) {
        ++result.wrong_runs;
        return;
    }
    (mode == terminal::pseudo ? result.terminal_seconds : result.no_terminal_seconds)[static_cast<std::size_t>(round)] =
        checked.run.seconds;
    result.peak_rss_anon_kib = std::max(result.peak_rss_anon_kib, checked.run.peak_rss_anon_kib);
    result.peak_hwm_kib = std::max(result.peak_hwm_kib, checked.run.peak_hwm_kib);
}

shape_result measure_shape(const shape& bbs, const bench_options& options, const fs::path& work) {
    const shape_trees trees{work, work / "pristine", work / "expected"};
    std::printf("%s: %d areas x %d records%s\n", bbs.name.c_str(), bbs.areas, bbs.files_per_area,
                bbs.dirs_in_data_folder ? ", every .DIR in the data directory" : "");
    std::fflush(stdout);
    const auto generating = std::chrono::steady_clock::now();
    write_shape_trees(bbs, options.layout, trees.pristine, trees.expected);
    shape_result result;
    result.measured = bbs;
    result.tree_bytes = tree_bytes(trees.pristine);
    for (round_seconds* seconds : {&result.floor_seconds, &result.essential_seconds, &result.no_terminal_seconds,
                                   &result.terminal_seconds, &result.baseline_seconds})
        seconds->resize(static_cast<std::size_t>(options.runs));
    std::printf("  %.1f MB tree and its expected repair written in %.1f s\n",
                static_cast<double>(result.tree_bytes) / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - generating).count());
    for (int round = 0; round < options.runs; ++round) {
        for (const command next : round_order(round, !options.baseline.empty())) {
            stop_if_interrupted();
            if (next == command::floor) time_floor(trees, round, result);
            if (next == command::essential) time_essential(trees, options, round, result);
            if (next == command::no_terminal) time_veltrask(trees, options, round, terminal::none, result);
            if (next == command::terminal) time_veltrask(trees, options, round, terminal::pseudo, result);
            if (next == command::baseline) time_baseline(trees, options, round, result);
            std::fflush(stdout);
        }
    }
    fs::remove_all(trees.pristine);
    fs::remove_all(trees.expected);
    return result;
}

int run_benchmark(const bench_options& options) {
    const auto start = std::chrono::steady_clock::now();
    const work_folder work;
    std::printf("veltrask benchmark: %s, %d round%s per shape, %zu-byte file records%s, trees in %s\n",
                options.program.c_str(), options.runs, options.runs == 1 ? "" : "s", options.layout.record_size,
                options.layout == sample::layout_148 ? " (run with //F)" : "", work.path().c_str());
    if (options.runs < 3) std::printf("(fewer than 3 rounds: the medians are rough)\n");
    std::vector<shape_result> results;
    for (const shape& bbs : options.shapes) results.push_back(measure_shape(bbs, options, work.path()));
    std::optional<windows_result> windows;
    if (!options.windows_exe.empty())
        windows = measure_windows_row({options.windows_exe, options.wine, options.program, options.windows_essential}, options.runs, work.path());

    print_tables(results);
    if (!options.baseline.empty()) print_baseline_ratios(results, options.baseline);
    if (windows) print_windows_row(*windows);
    const bool targets_met = print_targets(results, windows);
    int wrong = windows ? windows->wrong_runs : 0;
    for (const shape_result& result : results) wrong += result.wrong_runs;
    if (wrong > 0) std::printf("\n%d WRONG run%s: not counted above\n", wrong, wrong == 1 ? "" : "s");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\nthe benchmark took %.0f s (%.1f minutes)\n", seconds, seconds / 60);
    return targets_met && wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bench_options options = parse_options(argc, argv);
    install_interrupt_handlers();
    try {
        return run_benchmark(options);
    } catch (const interrupted_error&) {
        std::fprintf(stderr, "repair_bench: interrupted; temporary trees removed\n");
        return 130;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "repair_bench: %s\n", error.what());
        return 1;
    }
}
