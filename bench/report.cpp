// Formatting of the table and evaluation of the targets.
#include "bench/report.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {
namespace {

constexpr double no_terminal_over_floor_limit = 1.0;
constexpr double terminal_over_no_terminal_limit = 1.05;
constexpr double rss_anon_limit_mib = 8.0;
constexpr double rss_anon_spread_limit_mib = 1.0;
constexpr double growth_limit = 12.0;
constexpr const char* large_shape = "500x2000";
constexpr const char* small_shape = "50x2000";

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

std::optional<double> ratio(std::optional<double> numerator, std::optional<double> denominator) {
    if (!numerator || !denominator || *denominator <= 0) return std::nullopt;
    return *numerator / *denominator;
}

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
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::optional<double> no_terminal_over_floor(const shape_result& result) {
    return ratio(median(result.no_terminal_seconds), median(result.floor_seconds));
}

std::optional<double> terminal_over_no_terminal(const shape_result& result) {
    return ratio(median(result.terminal_seconds), median(result.no_terminal_seconds));
}

bool has_memory_figures(const shape_result& result) {
    return !result.no_terminal_seconds.empty() || !result.terminal_seconds.empty();
}

const shape_result* find_shape(const std::vector<shape_result>& results, const std::string& name) {
    for (const shape_result& result : results)
        if (result.measured.name == name) return &result;
    return nullptr;
}

std::optional<double> growth(const std::vector<shape_result>& results, std::vector<double> shape_result::*times) {
    const shape_result* large = find_shape(results, large_shape);
    const shape_result* small = find_shape(results, small_shape);
    if (large == nullptr || small == nullptr) return std::nullopt;
    return ratio(median(large->*times), median(small->*times));
}

// Prints one target. `value` is its figure (none when a run it needs gave
// none), `detail` follows it.
bool print_target(const char* what, bool skipped, std::optional<double> value, bool met, const std::string& detail) {
    const char* verdict = skipped ? "SKIP" : (value && met ? "PASS" : "FAIL");
    std::printf("  %s  %-58s %s\n", verdict, what, detail.c_str());
    return skipped || (value && met);
}

// The highest ratio over the shapes and where; none when a shape has no
// counted run.
struct worst {
    std::optional<double> value;
    std::string where;
};

worst worst_ratio(const std::vector<shape_result>& results, std::optional<double> (*ratio_of)(const shape_result&)) {
    worst found{0.0, ""};
    for (const shape_result& result : results) {
        const std::optional<double> value = ratio_of(result);
        if (!value) return {std::nullopt, result.measured.name + " has no counted run"};
        if (*value >= *found.value) found = {value, result.measured.name};
    }
    return found;
}

bool print_ratio_target(const char* what, const std::vector<shape_result>& results,
                        std::optional<double> (*ratio_of)(const shape_result&), double limit) {
    const worst found = worst_ratio(results, ratio_of);
    const std::string detail = found.value ? "worst " + format(found.value, "%.2f") + " (" + found.where + ")" : found.where;
    return print_target(what, false, found.value, found.value && *found.value <= limit, detail);
}

bool print_memory_targets(const std::vector<shape_result>& results) {
    const bool every_shape = std::all_of(results.begin(), results.end(), has_memory_figures);
    const auto by_peak = [](const shape_result& a, const shape_result& b) {
        return a.peak_rss_anon_kib < b.peak_rss_anon_kib;
    };
    const auto [lowest, highest] = std::minmax_element(results.begin(), results.end(), by_peak);
    std::optional<double> peak, spread;
    if (every_shape) {
        peak = mib(highest->peak_rss_anon_kib);
        spread = mib(highest->peak_rss_anon_kib - lowest->peak_rss_anon_kib);
    }
    const std::string peak_detail = peak ? "worst " + format(peak, "%.2f") + " MiB (" + highest->measured.name + ")"
                                         : "a shape has no counted run";
    bool met = print_target("peak RssAnon < 8 MiB on every shape", false, peak, peak && *peak < rss_anon_limit_mib,
                            peak_detail);
    const bool one_shape = results.size() < 2;
    met &= print_target("peak RssAnon max - min across shapes <= 1 MiB", one_shape, spread,
                        spread && *spread <= rss_anon_spread_limit_mib,
                        one_shape ? "needs two shapes" : format(spread, "%.2f") + " MiB");
    return met;
}

}  // namespace

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print_table(const std::vector<shape_result>& results) {
    std::printf("\n%-10s %10s %8s | %8s %9s %8s | %12s %10s | %11s %9s\n", "shape", "records", "tree MB", "floor s",
                "no-tty s", "pty s", "no-tty/floor", "pty/no-tty", "RssAnon MiB", "VmHWM MiB");
    for (const shape_result& result : results) {
        const bool memory = has_memory_figures(result);
        std::printf("%-10s %10s %8.1f | %8s %9s %8s | %12s %10s | %11s %9s%s\n", result.measured.name.c_str(),
                    with_thousands(result.measured.records()).c_str(), static_cast<double>(result.tree_bytes) / 1e6,
                    format(median(result.floor_seconds)).c_str(), format(median(result.no_terminal_seconds)).c_str(),
                    format(median(result.terminal_seconds)).c_str(), format(no_terminal_over_floor(result), "%.2f").c_str(),
                    format(terminal_over_no_terminal(result), "%.2f").c_str(),
                    memory ? format(mib(result.peak_rss_anon_kib), "%.2f").c_str() : "-",
                    memory ? format(mib(result.peak_hwm_kib), "%.2f").c_str() : "-",
                    result.wrong_runs > 0 ? ("  " + std::to_string(result.wrong_runs) + " WRONG").c_str() : "");
    }
}

bool print_targets(const std::vector<shape_result>& results) {
    const std::optional<double> veltrask_growth = growth(results, &shape_result::no_terminal_seconds);
    const bool growth_skipped = find_shape(results, large_shape) == nullptr || find_shape(results, small_shape) == nullptr;
    if (!growth_skipped) {
        std::printf("\ngrowth %s / %s: veltrask without a terminal %s, floor %s\n", large_shape, small_shape,
                    format(veltrask_growth, "%.2f").c_str(),
                    format(growth(results, &shape_result::floor_seconds), "%.2f").c_str());
    }

    std::printf("\ntargets:\n");
    bool met = print_ratio_target("veltrask without a terminal / floor <= 1.0 on every shape", results, no_terminal_over_floor,
                                  no_terminal_over_floor_limit);
    met &= print_ratio_target("under a terminal / without <= 1.05 on every shape", results, terminal_over_no_terminal,
                              terminal_over_no_terminal_limit);
    met &= print_memory_targets(results);
    met &= print_target("500x2000 time <= 12 x 50x2000 time", growth_skipped, veltrask_growth,
                        veltrask_growth && *veltrask_growth <= growth_limit,
                        growth_skipped ? "needs both shapes" : format(veltrask_growth, "%.2f"));
    return met;
}

}  // namespace bench
