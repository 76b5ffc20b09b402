// Each run on a fresh copy, its check and its line of output.
#include "bench/timed_runs.h"

#include <cstdio>

#include "bench/interrupt.h"
#include "bench/trees.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// The first few differences, and how many more there are.
void print_differences(const std::vector<std::string>& differences) {
    constexpr std::size_t shown = 10;
    for (std::size_t i = 0; i < differences.size() && i < shown; ++i) std::printf("    %s\n", differences[i].c_str());
    if (differences.size() > shown) std::printf("    and %zu more differences\n", differences.size() - shown);
}

}  // namespace

// The copy goes to work/run, which must not exist yet: cp -r into an existing folder would put the
// tree one level deeper, inside it. run_on_copy therefore removes the folder at the end of each
// run.
fs::path fresh_copy(const shape_trees& trees) {
    const fs::path copy = trees.work / "run";
    copy_tree(trees.pristine, copy);
    sync_file_system(trees.work);
    return copy;
}

checked_run run_on_copy(const shape_trees& trees, int round, const char* label, const std::string& program,
                        const std::vector<std::string>& arguments, terminal mode, tree_check check) {
    const fs::path copy = fresh_copy(trees);
    checked_run checked;
    checked.run = run_program(program, arguments, copy, mode);
    stop_if_interrupted();
    std::vector<std::string> differences;
    // After a failed exit the tree is not compared, so the list stays empty and says nothing about
    // the result. That is why `right` below tests the exit code as well as the differences.
    if (checked.run.exit_code == 0)
        differences = check == tree_check::contents ? compare_trees(trees.expected, copy)
                                                    : compare_entries(trees.expected, copy);
    checked.right = checked.run.exit_code == 0 && differences.empty();
    // Rounds count from 0 in the code and from 1 in the output; the memory peaks come in KiB and
    // are printed in MiB.
    std::printf("  round %d  %-14s %8.3f s  RssAnon %.2f MiB  VmHWM %.2f MiB  %s\n", round + 1, label,
                checked.run.seconds, checked.run.peak_rss_anon_kib / 1024.0, checked.run.peak_hwm_kib / 1024.0,
                checked.right ? "ok" : "WRONG");
    if (checked.run.exit_code != 0) std::printf("    exit code %d\n", checked.run.exit_code);
    print_differences(differences);
    // Frees the name work/run for the next fresh_copy.
    fs::remove_all(copy);
    return checked;
}

}  // namespace bench
