/*
 * Runs the power-cut build on a sample board under a temporary folder, reads back the events it
 * logged, picks events to cut at and checks each tree that a cut leaves by running the real build
 * on it. Every run works in place on the one board folder, so a saved copy is restored before each
 * layered run. Two copies are kept: the start tree, which traces and checked cuts begin from, and
 * the base tree, which new start trees are made from. Event numbers hold only for the tree,
 * arguments and sync mode they were traced with, so a trace comes before the cuts that use its
 * numbers.
 */
#include "tests/power_cut/power_cut_session.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace power_cut {
namespace {

namespace fs = std::filesystem;
using e2e::veltrask_builds;

// Where the power-cut build leaves its trees.
std::vector<std::string> tree_names(int mixes) {
    std::vector<std::string> names = {"synced", "written"};
    for (int mix = 1; mix <= mixes; ++mix) names.push_back("mixed" + std::to_string(mix));
    return names;
}

// Two trees with the same fingerprint hold the same files with the same bytes.
std::string fingerprint(const std::string& build, const sample::file_tree& tree) {
    // FNV-1a over each path and content. Mixing in the size after the bytes marks where each one
    // ends, so path "AB" with content "C" does not run together with path "A" and content "BC".
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const unsigned char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
        hash = (hash ^ size) * 1099511628211ull;
    };
    std::size_t total = 0;
    for (const auto& [path, content] : tree) {
        add(reinterpret_cast<const unsigned char*>(path.data()), path.size());
        add(content.data(), content.size());
        total += content.size();
    }
    // The build is part of the key because the same tree has to be checked again when another
    // build recovers it.
    return build + ":" + std::to_string(tree.size()) + ":" + std::to_string(total) + ":" + std::to_string(hash);
}

std::vector<run_event> read_events(const fs::path& log) {
    std::vector<run_event> events;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        run_event event;
        fields >> event.number >> event.kind;
        // Takes the rest of the line, so a path with spaces or "from -> to" stays whole. A line
        // with nothing after the kind leaves `what` empty.
        std::getline(fields >> std::ws, event.what);
        events.push_back(event);
    }
    return events;
}

}  // namespace

std::string describe_cut(const std::vector<run_event>& events, long point) {
    if (point < 1 || point > static_cast<long>(events.size())) return "at the end of the run";
    // Events are numbered from 1 without gaps, so event 7 is at index 6.
    const run_event& event = events[static_cast<std::size_t>(point - 1)];
    return "before event " + std::to_string(point) + " (" + event.kind + " " + event.what + ")";
}

const cut_build cut_builds[2] = {
    {"dos", {"dos", POWER_CUT_EXE, 'D'}, veltrask_builds[0]},
    {"os2", {"os2", POWER_CUT_OS2_EXE, 'O'}, veltrask_builds[1]},
};

// A cut comes before its event, so cutting after event n means cutting at n + 1. With a create as
// 1, writes as 2 to 4 and an fsync as 5, the other events give 1, 2, 5 and 6, and the spread adds
// some of 2 to 4. The set drops duplicates and puts the points in order.
std::vector<long> cut_points(const std::vector<run_event>& events, int writes_per_file) {
    std::set<long> points;
    std::map<std::string, std::vector<long>> writes;  // by file
    for (const run_event& event : events) {
        if (event.kind == "write") {
            writes[event.what].push_back(event.number);
            continue;
        }
        points.insert(event.number);
        points.insert(event.number + 1);
    }
    for (const auto& [file, numbers] : writes) {
        for (const int at : e2e::spread(static_cast<int>(numbers.size()), writes_per_file))
            points.insert(numbers[static_cast<std::size_t>(at - 1)]);
    }
    points.insert(static_cast<long>(events.size()) + 1);
    return {points.begin(), points.end()};
}

// The expectation is worked out while the board is still untouched; later repairs and cuts change
// the files but not what they are compared with.
power_cut_session::power_cut_session(const sample::sample_options& options)
    : bbs_(e2e::make_sample(temp_.path() / "bbs", options)), expectation_(sample::expect_repair(bbs_)) {
    base_.emplace(bbs_, temp_.path() / "base");
    start_.emplace(bbs_, temp_.path() / "start");
}

e2e::pty_result power_cut_session::run_layered(const cut_build& build,
                                               const std::vector<std::string>& environment) const {
    e2e::veltrask_request request = e2e::run_in(bbs_.root).path(e2e::repair_host_path).arguments(arguments_);
    request.environment("VELTRASK_POWER_CUT_ROOT=" + bbs_.root.string());
    if (file_by_file_) request.environment("VELTRASK_POWER_CUT_FILE_BY_FILE=1");
    for (const std::string& entry : environment) request.environment(entry);
    return e2e::run_veltrask(build.layered, request);
}

std::vector<run_event> power_cut_session::trace(const cut_build& build) {
    start_->restore();
    const fs::path log = temp_.path() / "events.log";
    const fs::path unsynced = temp_.path() / "unsynced.log";
    // Lines left by an earlier trace would otherwise be reported as failures of this run.
    fs::remove(unsynced);
    const e2e::pty_result result = run_layered(
        build, {"VELTRASK_POWER_CUT_LOG=" + log.string(), "VELTRASK_POWER_CUT_UNSYNCED=" + unsynced.string()});
    EXPECT_TRUE(result.exited && result.exit_code == 0)
        << "traced run: " << result.describe() << "\n" << e2e::screen_dump(*e2e::screen_after(result));
    std::ifstream folders(unsynced);
    for (std::string line; std::getline(folders, line);)
        ADD_FAILURE() << build.name << " build: a folder not synced as the swap journal is committed or deleted, "
                      << "before event " << line;
    return read_events(log);
}

void power_cut_session::leave_killed_repair(const cut_build& build) {
    const std::vector<std::string> kept = arguments_;
    // An undo session has "--undo" here; without arguments the traced and killed runs are repairs.
    arguments_.clear();
    // Killed as it starts to sync its new files: all written, nothing
    // deleted. A repair of a repaired board (where an undo starts) writes
    // what the board holds and syncs nothing: it is killed as it starts to
    // delete its new files again.
    long first_sync = 0, first_delete = 0;
    for (const run_event& event : trace(build)) {
        if (first_sync == 0 && (event.kind == "syncfs" || event.kind == "fsync")) first_sync = event.number;
        if (first_delete == 0 && event.kind == "unlink") first_delete = event.number;
    }
    // Events count from 1, so 0 means that none was found.
    const long kill_at = first_sync > 0 ? first_sync : first_delete;
    ASSERT_GT(kill_at, 0) << "the repair neither synced nor deleted anything";
    start_from_cut(build, kill_at);
    arguments_ = kept;
    // Later calls of start_from_cut restore the base tree, and without this they would lose the
    // killed repair's files and cut at numbers traced on another tree.
    base_.emplace(bbs_, temp_.path() / "base");
}

void power_cut_session::undo_after_repair() {
    start_->restore();
    e2e::repair_before_undo(bbs_);
    base_.emplace(bbs_, temp_.path() / "base");
    start_.emplace(bbs_, temp_.path() / "start");
    arguments_ = {"--undo"};
    // From here on problems_of_tree checks against the undone tree instead of the repaired one.
    undo_.emplace(bbs_, expectation_);
}

void power_cut_session::start_from_cut(const cut_build& build, long event) {
    // Restoring the base and not the start tree lets a caller pass several events of one trace in
    // turn: each kill starts from the same tree, not from what the previous kill left.
    base_->restore();
    const fs::path out = temp_.path() / "cut";
    fs::remove_all(out);
    const e2e::pty_result result = run_layered(
        build, {"VELTRASK_POWER_CUT_AT=" + std::to_string(event), "VELTRASK_POWER_CUT_OUT=" + out.string(),
                "VELTRASK_POWER_CUT_MIXES=0"});
    ASSERT_TRUE(result.exited && result.exit_code == cut_exit_code) << "cut at " << event << ": " << result.describe();
    // The board has to go first, as a folder cannot be renamed onto one that still holds files.
    fs::remove_all(bbs_.root);
    fs::rename(out / "written", bbs_.root);
    start_.emplace(bbs_, temp_.path() / "start");
}

// Recovers the tree with the real build, which changes it. Test failures raised on the way are
// caught and returned as text, so that the caller can count a lost tree and say which cut left it.
// The inner scope ends the catching before the results are read.
std::vector<std::string> power_cut_session::problems_of_tree(const cut_build& build) const {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        if (undo_) {
            undo_->recover(build.real, undo_->expect_safe_after_stop());
        } else {
            recovery_.recover(build.real, recovery_.expect_safe_after_stop());
        }
    }
    std::vector<std::string> problems;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (result.failed()) problems.push_back(std::string(result.message()).substr(0, 2000));
    }
    return problems;
}

void power_cut_session::cut_and_check(const cut_build& build, const std::vector<run_event>& events,
                                      const std::vector<long>& points, const cut_settings& settings,
                                      cut_tally& tally) {
    const fs::path out = temp_.path() / "cut";
    for (const long point : points) {
        start_->restore();
        fs::remove_all(out);
        // Leaves each cut a range of 100 seeds: from seed 1, the third cut starts at 201. The
        // count lives in the tally, so calls that share one go on with new seeds.
        const std::uint64_t seed = settings.seed + static_cast<std::uint64_t>(tally.cuts) * 100;
        std::vector<std::string> environment = {
            "VELTRASK_POWER_CUT_AT=" + std::to_string(point), "VELTRASK_POWER_CUT_OUT=" + out.string(),
            "VELTRASK_POWER_CUT_MIXES=" + std::to_string(settings.mixes),
            "VELTRASK_POWER_CUT_SEED=" + std::to_string(seed)};
        if (!settings.dropped.empty()) environment.push_back("VELTRASK_POWER_CUT_DROP=" + settings.dropped);
        const e2e::pty_result cut = run_layered(build, environment);
        ++tally.cuts;
        // A point past the last event must end with this code too, since the layer then cuts as
        // the process ends.
        if (!(cut.exited && cut.exit_code == cut_exit_code)) {
            ADD_FAILURE() << "the cut at event " << point << " was not made: " << cut.describe();
            continue;
        }
        for (const std::string& name : tree_names(settings.mixes)) {
            ++tally.trees;
            // The tree is read before recovery can change it. Fingerprints last as long as the
            // session, so a tree already checked in an earlier call is skipped too; it counts in
            // `trees` but not in `distinct_trees`, and a lost one is counted once.
            if (!seen_trees_.insert(fingerprint(build.name, e2e::read_tree(out / name))).second) continue;
            ++tally.distinct_trees;
            fs::remove_all(bbs_.root);
            fs::rename(out / name, bbs_.root);
            const std::vector<std::string> problems = problems_of_tree(build);
            if (problems.empty()) continue;
            ++tally.lost;
            std::ostringstream loss;
            loss << build.name << " build, cut " << describe_cut(events, point) << " (seed " << seed << "), tree \""
                 << name << "\":";
            for (const std::string& problem : problems) loss << "\n  " << problem;
            if (tally.first_losses.size() < static_cast<std::size_t>(settings.losses_kept)) tally.first_losses.push_back(loss.str());
            // Losses from earlier calls with the same tally count towards this limit. The board is
            // left as the last recovery made it, which is why each point begins with a restore.
            if (tally.lost >= settings.stop_after_losses) return;
        }
    }
}

}  // namespace power_cut
