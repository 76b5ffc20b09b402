// The benchmark's results per shape, the table of medians, and the targets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/shapes.h"

namespace bench {

struct shape_result {
    shape measured;
    std::uintmax_t tree_bytes = 0;
    // Seconds of each run that counts: for veltrask, only runs that exited
    // with 0 and left the expected tree.
    std::vector<double> floor_seconds;
    std::vector<double> no_terminal_seconds;
    std::vector<double> terminal_seconds;
    long peak_rss_anon_kib = 0;  // over the counted veltrask runs, both modes
    long peak_hwm_kib = 0;
    int wrong_runs = 0;
};

// The middle value (the mean of the middle two for an even count); none
// for no values.
std::optional<double> median(std::vector<double> values);

// Per shape: medians, their ratios and the memory peaks.
void print_table(const std::vector<shape_result>& results);

// The growth from 50x2000 to 500x2000 and each target with PASS, FAIL or
// SKIP (a shape it needs was not run). True when none failed.
bool print_targets(const std::vector<shape_result>& results);

}  // namespace bench
