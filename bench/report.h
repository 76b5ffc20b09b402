// The benchmark's results per shape and of the Windows row, the tables of
// medians and ratios, and the targets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/shapes.h"

namespace bench {

// One command's seconds in each round, in round order; none for a round
// whose run was WRONG, so that the ratios pair the runs of one round.
using round_seconds = std::vector<std::optional<double>>;

struct shape_result {
    shape measured;
    std::uintmax_t tree_bytes = 0;
    round_seconds floor_seconds;      // cp -r and an fsync of each copy
    round_seconds essential_seconds;  // the essential I/O of a repair
    round_seconds no_terminal_seconds;
    round_seconds terminal_seconds;
    round_seconds baseline_seconds;  // the other veltrask of an A/B; empty without one
    long peak_rss_anon_kib = 0;  // over the counted veltrask runs, both modes
    long peak_hwm_kib = 0;
    int wrong_runs = 0;
};

// veltrask.exe under wine beside the POSIX veltrask on one board, wine's
// start-up (veltrask.exe --version) and the essential floor's Windows build
// under wine.
struct windows_result {
    shape measured;
    round_seconds windows_seconds;
    round_seconds posix_seconds;
    round_seconds startup_seconds;
    round_seconds essential_seconds;  // empty without the floor's Windows build
    int wrong_runs = 0;
};

// The middle value (the mean of the middle two for an even count); none
// for no values.
std::optional<double> median(std::vector<double> values);

// Per shape: the medians of the seconds and the memory peaks; then each
// ratio of two commands' runs in one round, as the median and the range
// over the rounds.
void print_tables(const std::vector<shape_result>& results);

// Per shape: veltrask without a terminal over the A/B's other veltrask, as
// the median and range of the rounds.
void print_baseline_ratios(const std::vector<shape_result>& results, const std::string& baseline);

// The Windows row's medians and ranges.
void print_windows_row(const windows_result& result);

// The growth from 50x2000 to 500x2000 and each target with PASS, FAIL or
// SKIP (a shape it needs was not run, or no Windows row). True when none
// failed.
bool print_targets(const std::vector<shape_result>& results, const std::optional<windows_result>& windows);

}  // namespace bench
