// Formatting of the tables and evaluation of the targets.
#include "bench/report.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {
namespace {

// Turns the seconds collected in each round into medians, ratios and verdicts, and prints them. A
// run that did not count is an empty optional and is left out; when nothing remains, the empty
// result ends as "-" in a table or as FAIL in print_target. Ratios of two commands are taken
// within a round first and their median afterwards, whereas growth and the Windows target compare
// medians directly. The code tests the limits below, but the printed labels repeat them as text,
// so both must change together.
constexpr double over_floor_limit = 1.05;
constexpr double terminal_over_no_terminal_limit = 1.05;
constexpr double rss_anon_limit_mib = 8.0;
constexpr double rss_anon_spread_limit_mib = 1.0;
// 500x2000 has ten times the records of 50x2000 (1,000,000 against 100,000), so 12 leaves a fifth
// above linear growth.
constexpr double growth_limit = 12.0;
constexpr double windows_over_posix_limit = 2.0;
// Both names are looked up by exact match in the results, so they must stay spelled as in
// standard_shapes; otherwise the growth target is skipped.
constexpr const char* large_shape = "500x2000";
constexpr const char* small_shape = "50x2000";

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

// None when either side is missing or the denominator is not positive, so no division by zero
// reaches a median or a limit.
std::optional<double> ratio(std::optional<double> numerator, std::optional<double> denominator) {
    if (!numerator || !denominator || *denominator <= 0) return std::nullopt;
    return *numerator / *denominator;
}

// `style` must hold exactly one conversion for a double; text beyond 31 characters is cut.
std::string format(std::optional<double> value, const char* style = "%.3f") {
    if (!value) return "-";
    char text[32];
    std::snprintf(text, sizeof text, style, *value);
    return text;
}

std::string with_thousands(long long value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1000000 six are left at i = 1 and three at i = 4, giving 1,000,000. The test i
        // > 0 keeps 100000 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The seconds of the counted runs.
std::vector<double> counted(const round_seconds& rounds) {
    std::vector<double> values;
    for (const std::optional<double>& seconds : rounds)
        if (seconds) values.push_back(*seconds);
    // With the gaps dropped, a position no longer tells the round, so pairing two commands is left
    // to round_ratios.
    return values;
}

std::optional<double> median_of(const round_seconds& rounds) { return median(counted(rounds)); }

// numerator / denominator of each round in which both runs counted.
std::vector<double> round_ratios(const round_seconds& numerator, const round_seconds& denominator) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < numerator.size() && round < denominator.size(); ++round) {
        // Seconds {2.1, none, 2.0} over {2.0, 2.0, 2.0} give 1.05 and 1.00: the second round drops
        // out whole, and no run is compared with one of another round.
        const std::optional<double> value = ratio(numerator[round], denominator[round]);
        if (value) ratios.push_back(*value);
    }
    return ratios;
}

// "0.97 (0.91-1.04)": the median and the range of the values.
std::string median_and_range(const std::vector<double>& values, const char* style = "%.2f") {
    // Must come first: for an empty list minmax_element returns the end iterator, which may not be
    // dereferenced below.
    if (values.empty()) return "-";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return format(median(values), style) + " (" + format(*low, style) + "-" + format(*high, style) + ")";
}

// This and the next two share the signature of ratios_of_shape, so print_ratio_target can take
// each as a function pointer.
std::vector<double> over_essential(const shape_result& result) {
    return round_ratios(result.no_terminal_seconds, result.essential_seconds);
}

std::vector<double> over_copy(const shape_result& result) {
    return round_ratios(result.no_terminal_seconds, result.floor_seconds);
}

std::vector<double> terminal_over_no_terminal(const shape_result& result) {
    return round_ratios(result.terminal_seconds, result.no_terminal_seconds);
}

// The peaks start at 0 and are raised only by counted veltrask runs, so without such a run in
// either mode the 0 is not a measurement.
bool has_memory_figures(const shape_result& result) {
    return !counted(result.no_terminal_seconds).empty() || !counted(result.terminal_seconds).empty();
}

// Points into `results`, so it is valid only while that vector is unchanged; the first match wins
// when a shape was listed twice.
const shape_result* find_shape(const std::vector<shape_result>& results, const std::string& name) {
    for (const shape_result& result : results)
        if (result.measured.name == name) return &result;
    return nullptr;
}

// `times` selects the command to compare. The medians are divided, not the rounds, because the
// shapes are measured one after the other and their equal round numbers do not belong together.
std::optional<double> growth(const std::vector<shape_result>& results, round_seconds shape_result::*times) {
    const shape_result* large = find_shape(results, large_shape);
    const shape_result* small = find_shape(results, small_shape);
    if (large == nullptr || small == nullptr) return std::nullopt;
    return ratio(median_of(large->*times), median_of(small->*times));
}

// Prints one target. `value` is its figure (none when a run it needs gave
// none), `detail` follows it.
bool print_target(const char* what, bool skipped, std::optional<double> value, bool met, const std::string& detail) {
    // A skipped target counts as passed for the return value, but a missing figure is a failure: a
    // target whose runs all went wrong must not look met.
    const char* verdict = skipped ? "SKIP" : (value && met ? "PASS" : "FAIL");
    std::printf("  %s  %-58s %s\n", verdict, what, detail.c_str());
    return skipped || (value && met);
}

// The highest ratio over the shapes and where; none when a shape has no
// counted run.
struct worst {
    std::optional<double> value;
    // The shape's name when `value` is set; otherwise the whole reason, which print_ratio_target
    // prints as it stands.
    std::string where;
};

// The median of each shape's round ratios.
using ratios_of_shape = std::vector<double> (*)(const shape_result&);

worst worst_ratio(const std::vector<shape_result>& results, ratios_of_shape ratios_of) {
    worst found{0.0, ""};
    for (const shape_result& result : results) {
        const std::optional<double> value = median(ratios_of(result));
        // One shape without a ratio settles the answer, since the highest of the others could hide
        // a worse one.
        if (!value) return {std::nullopt, result.measured.name + " has no counted run"};
        // With >= the later shape is named on a tie: medians 1.02, 1.04 and 1.04 report the third.
        if (*value >= *found.value) found = {value, result.measured.name};
    }
    return found;
}

bool print_ratio_target(const char* what, const std::vector<shape_result>& results, ratios_of_shape ratios_of,
                        double limit) {
    const worst found = worst_ratio(results, ratios_of);
    const std::string detail = found.value ? "worst " + format(found.value, "%.2f") + " (" + found.where + ")" : found.where;
    return print_target(what, false, found.value, found.value && *found.value <= limit, detail);
}

bool print_memory_targets(const std::vector<shape_result>& results) {
    // Needs at least one result: all_of is true for an empty vector, and `highest` would then be
    // the end iterator. parse_shapes refuses an empty list.
    const bool every_shape = std::all_of(results.begin(), results.end(), has_memory_figures);
    const auto by_peak = [](const shape_result& a, const shape_result& b) {
        return a.peak_rss_anon_kib < b.peak_rss_anon_kib;
    };
    const auto [lowest, highest] = std::minmax_element(results.begin(), results.end(), by_peak);
    std::optional<double> peak, spread;
    if (every_shape) {
        peak = mib(highest->peak_rss_anon_kib);
        // Peaks of 6144 and 5632 KiB give a worst of 6.00 MiB and a spread of 0.50 MiB.
        spread = mib(highest->peak_rss_anon_kib - lowest->peak_rss_anon_kib);
    }
    const std::string peak_detail = peak ? "worst " + format(peak, "%.2f") + " MiB (" + highest->measured.name + ")"
                                         : "a shape has no counted run";
    bool met = print_target("peak RssAnon < 8 MiB on every shape", false, peak, peak && *peak < rss_anon_limit_mib,
                            peak_detail);
    // A single shape has a spread of 0 and would pass without showing anything, so the target is
    // skipped.
    const bool one_shape = results.size() < 2;
    met &= print_target("peak RssAnon max - min across shapes <= 1 MiB", one_shape, spread,
                        spread && *spread <= rss_anon_spread_limit_mib,
                        one_shape ? "needs two shapes" : format(spread, "%.2f") + " MiB");
    return met;
}

// windows <= 2 x posix + wine's start-up, on the medians.
bool print_windows_target(const std::optional<windows_result>& windows) {
    const char* what = "Windows <= 2 x POSIX + wine start-up";
    if (!windows) return print_target(what, true, std::nullopt, false, "no Windows row");
    const std::optional<double> on_windows = median_of(windows->windows_seconds);
    const std::optional<double> posix = median_of(windows->posix_seconds);
    const std::optional<double> startup = median_of(windows->startup_seconds);
    std::optional<double> allowed;
    // Start-up is added once and not doubled: a POSIX median of 3.0 s and a start-up of 1.5 s
    // allow 7.5 s.
    if (posix && startup) allowed = windows_over_posix_limit * *posix + *startup;
    // What wine takes for a repair's bare calls shows whether the target
    // can be met under wine at all.
    std::string detail = format(on_windows) + " s against " + format(allowed) + " s";
    if (const std::optional<double> essential = median_of(windows->essential_seconds))
        detail += "; the essential floor under wine " + format(essential) + " s";
    // print_target sees only the Windows median, so a missing POSIX or start-up median has to fail
    // the target through `allowed` here.
    return print_target(what, false, on_windows, on_windows && allowed && *on_windows <= *allowed, detail);
}

}  // namespace

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the middle two: 0.98, 1.00, 1.02, 1.10 has middle 2
    // and yields 1.01. The check for an empty list above also keeps middle - 1 from wrapping.
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print_tables(const std::vector<shape_result>& results) {
    std::printf("\nmedian seconds\n%-10s %10s %8s | %8s %11s %9s %8s | %11s %9s\n", "shape", "records", "tree MB",
                "copy s", "essential s", "no-tty s", "pty s", "RssAnon MiB", "VmHWM MiB");
    for (const shape_result& result : results) {
        const bool memory = has_memory_figures(result);
        // The strings behind c_str() are temporaries that live until this statement ends, so they
        // have to be built inside the call.
        std::printf("%-10s %10s %8.1f | %8s %11s %9s %8s | %11s %9s%s\n", result.measured.name.c_str(),
                    with_thousands(result.measured.records()).c_str(), static_cast<double>(result.tree_bytes) / 1e6,
                    format(median_of(result.floor_seconds)).c_str(), format(median_of(result.essential_seconds)).c_str(),
                    format(median_of(result.no_terminal_seconds)).c_str(),
                    format(median_of(result.terminal_seconds)).c_str(),
                    memory ? format(mib(result.peak_rss_anon_kib), "%.2f").c_str() : "-",
                    memory ? format(mib(result.peak_hwm_kib), "%.2f").c_str() : "-",
                    result.wrong_runs > 0 ? ("  " + std::to_string(result.wrong_runs) + " WRONG").c_str() : "");
    }
    // These need not equal the quotients of the medians above, which may come from different
    // rounds.
    std::printf("\nratios of the runs of one round: median (lowest-highest)\n%-10s | %-22s %-22s %-22s\n", "shape",
                "no-tty / essential", "no-tty / copy", "pty / no-tty");
    for (const shape_result& result : results) {
        std::printf("%-10s | %-22s %-22s %-22s\n", result.measured.name.c_str(),
                    median_and_range(over_essential(result)).c_str(), median_and_range(over_copy(result)).c_str(),
                    median_and_range(terminal_over_no_terminal(result)).c_str());
    }
}

void print_baseline_ratios(const std::vector<shape_result>& results, const std::string& baseline) {
    std::printf("\nA/B against %s, no terminal: veltrask / baseline, median (lowest-highest)\n", baseline.c_str());
    for (const shape_result& result : results) {
        // Below 1 the measured veltrask is the faster: 0.90 means a tenth less time. The ratio
        // needs both runs of a round, while the baseline median uses every counted baseline run.
        std::printf("%-10s | %-22s  baseline median %s s\n", result.measured.name.c_str(),
                    median_and_range(round_ratios(result.no_terminal_seconds, result.baseline_seconds)).c_str(),
                    format(median_of(result.baseline_seconds)).c_str());
    }
}

void print_windows_row(const windows_result& result) {
    std::printf("\nWindows row, %s (%s records): median seconds (lowest-highest)\n", result.measured.name.c_str(),
                with_thousands(result.measured.records()).c_str());
    std::printf("  veltrask.exe under wine  %s\n", median_and_range(counted(result.windows_seconds), "%.3f").c_str());
    std::printf("  veltrask (POSIX)         %s\n", median_and_range(counted(result.posix_seconds), "%.3f").c_str());
    std::printf("  wine start-up            %s\n", median_and_range(counted(result.startup_seconds), "%.3f").c_str());
    // Empty means the floor was not timed; if it was timed but no run counted, the lines still
    // appear, with "-".
    if (!result.essential_seconds.empty()) {
        std::printf("  essential floor, wine    %s\n",
                    median_and_range(counted(result.essential_seconds), "%.3f").c_str());
        std::printf("  veltrask.exe / essential floor under wine, each round: %s\n",
                    median_and_range(round_ratios(result.windows_seconds, result.essential_seconds)).c_str());
    }
    if (result.wrong_runs > 0) std::printf("  %d WRONG\n", result.wrong_runs);
}

bool print_targets(const std::vector<shape_result>& results, const std::optional<windows_result>& windows) {
    const std::optional<double> veltrask_growth = growth(results, &shape_result::no_terminal_seconds);
    // Only an absent shape skips the target. A shape that was run but has no counted time leaves
    // veltrask_growth empty, which fails it.
    const bool growth_skipped = find_shape(results, large_shape) == nullptr || find_shape(results, small_shape) == nullptr;
    if (!growth_skipped) {
        // The copy floor's growth is printed for comparison and not judged.
        std::printf("\ngrowth %s / %s: veltrask without a terminal %s, copy floor %s\n", large_shape, small_shape,
                    format(veltrask_growth, "%.2f").c_str(),
                    format(growth(results, &shape_result::floor_seconds), "%.2f").c_str());
    }

    std::printf("\ntargets (on the medians of the round ratios):\n");
    bool met = print_ratio_target("veltrask without a terminal / essential floor <= 1.05", results, over_essential,
                                  over_floor_limit);
    // &= calls the function even when `met` is already false, so each target gets its line; &&
    // would stop printing at the first failure.
    met &= print_ratio_target("veltrask without a terminal / copy floor <= 1.05", results, over_copy,
                              over_floor_limit);
    met &= print_ratio_target("under a terminal / without <= 1.05 on every shape", results, terminal_over_no_terminal,
                              terminal_over_no_terminal_limit);
    met &= print_memory_targets(results);
    met &= print_target("500x2000 time <= 12 x 50x2000 time", growth_skipped, veltrask_growth,
                        veltrask_growth && *veltrask_growth <= growth_limit,
                        growth_skipped ? "needs both shapes" : format(veltrask_growth, "%.2f"));
    met &= print_windows_target(windows);
    return met;
}

}  // namespace bench
