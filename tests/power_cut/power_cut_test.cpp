// Power cuts of whole runs on the crash test's BBS of 30 areas: a repair cut
// before and after every name it makes, moves or removes, every sync and
// every write of the journal, and at a spread of the scan's writes, in both
// builds; and runs that finish an interrupted swap, cut in the same way. An
// undo of the repaired BBS, and the finishing of one, cut in the same way,
// must leave trees that the next runs bring to exactly the undone tree.
// Every tree that a cut may leave (all synced, all written, random mixes)
// must be brought by the next runs of veltrask to exactly the repaired tree.
// With one kind of sync forgotten on purpose, the same cuts must find lost
// data: the test can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/power_cut/power_cut_session.h"

namespace power_cut {
namespace {

// Writes a file gets before it is cut at a spread of them only.
constexpr int writes_per_file = 6;

void report(const std::string& what, const cut_tally& tally) {
    ::testing::Test::RecordProperty("cuts", tally.cuts);
    ::testing::Test::RecordProperty("distinct_trees", tally.distinct_trees);
    std::cerr << "[ power cut ] " << what << ": " << tally.cuts << " cuts, " << tally.trees << " trees, "
              << tally.distinct_trees << " distinct trees checked, " << tally.lost << " lost\n";
}

void expect_nothing_lost(const cut_tally& tally) {
    EXPECT_EQ(tally.lost, 0);
    for (const std::string& loss : tally.first_losses) ADD_FAILURE() << loss;
}

std::string build_name(const ::testing::TestParamInfo<int>& info) { return cut_builds[info.param].name; }

class cut_repair : public ::testing::TestWithParam<int> {};

TEST_P(cut_repair, leaves_trees_that_the_next_runs_bring_to_the_repaired_one) {
    const cut_build& build = cut_builds[GetParam()];
    power_cut_session session(e2e::crash_bbs());
    const std::vector<run_event> events = session.trace(build);
    ASSERT_FALSE(events.empty());
    cut_tally tally;
    session.cut_and_check(build, events, cut_points(events, writes_per_file), {}, tally);
    report(std::string(build.name) + " build, a repair of " + std::to_string(events.size()) + " events", tally);
    expect_nothing_lost(tally);
}

INSTANTIATE_TEST_SUITE_P(power_cut, cut_repair, ::testing::Values(0, 1), build_name);

// Where a whole file system cannot be synced (Windows, which flushes the
// new files together), each new file is synced by itself before the
// journal's commit: a repair cut at every point loses nothing.
TEST(power_cut, a_repair_that_syncs_file_by_file_leaves_trees_that_the_next_runs_bring_to_the_repaired_one) {
    const cut_build& build = cut_builds[0];
    power_cut_session session(e2e::crash_bbs());
    session.sync_file_by_file();
    const std::vector<run_event> events = session.trace(build);
    ASSERT_FALSE(events.empty());
    long file_syncs = 0;
    for (const run_event& event : events) {
        EXPECT_NE(event.kind, "syncfs") << event.what;
        if (event.kind == "fsync" && event.what.ends_with(".NEW")) ++file_syncs;
    }
    EXPECT_GT(file_syncs, 3);
    cut_tally tally;
    session.cut_and_check(build, events, cut_points(events, writes_per_file), {}, tally);
    report("a repair synced file by file, " + std::to_string(events.size()) + " events", tally);
    expect_nothing_lost(tally);
}

class cut_undo : public ::testing::TestWithParam<int> {};

// The undo cut at every point; then the finishing of an undo cut halfway
// through its renames, in the middle of a pair, cut at every point in turn.
TEST_P(cut_undo, leaves_trees_that_the_next_runs_bring_to_the_undone_one) {
    const cut_build& build = cut_builds[GetParam()];
    power_cut_session session(e2e::crash_bbs());
    session.undo_after_repair();
    std::vector<run_event> events = session.trace(build);
    ASSERT_FALSE(events.empty());
    std::string what = " build, an undo of ";
    if (GetParam() == 1) {
        // The commit, then three renames a pair.
        std::vector<long> renames;
        for (const run_event& event : events)
            if (event.kind == "rename") renames.push_back(event.number);
        ASSERT_GT(renames.size(), 4u);
        const std::size_t pairs = (renames.size() - 1) / 3;
        session.start_from_cut(build, renames.at(1 + 3 * (pairs / 2) + 1));
        events = session.trace(build);
        what = " build, finishing an undo cut in the middle of a pair, ";
    }
    cut_tally tally;
    session.cut_and_check(build, events, cut_points(events, writes_per_file), {}, tally);
    report(std::string(build.name) + what + std::to_string(events.size()) + " events", tally);
    expect_nothing_lost(tally);
}

INSTANTIATE_TEST_SUITE_P(power_cut, cut_undo, ::testing::Values(0, 1), build_name);

// Where a first run is cut so that it leaves a journal, with everything it
// wrote on disk: in each state that its pairs can be in.
enum class first_cut { no_pair_begun, a_pair_half_done, last_pair_half_done, every_pair_done };

const char* const first_cut_names[] = {"no_pair_begun", "a_pair_half_done", "last_pair_half_done",
                                       "every_pair_done"};

std::ostream& operator<<(std::ostream& out, first_cut cut) { return out << first_cut_names[static_cast<int>(cut)]; }

// The swap's renames are the journal's commit, then two a pair (live to
// backup, new to live); the journal is the last file deleted.
long event_of(first_cut cut, const std::vector<run_event>& events) {
    std::vector<long> renames;
    long journal_deleted = 0;
    for (const run_event& event : events) {
        if (event.kind == "rename") renames.push_back(event.number);
        if (event.kind == "unlink" && event.what.find("veltrask.jnl") != std::string::npos) journal_deleted = event.number;
    }
    if (renames.size() < 3) return 0;
    const std::size_t pairs = (renames.size() - 1) / 2;
    switch (cut) {
        case first_cut::no_pair_begun: return renames[1];
        case first_cut::a_pair_half_done: return renames[2 + 2 * (pairs / 2)];
        case first_cut::last_pair_half_done: return renames.back();
        case first_cut::every_pair_done: break;
    }
    return journal_deleted;
}

using finishing_case = std::tuple<int, first_cut>;

class cut_finishing : public ::testing::TestWithParam<finishing_case> {};

TEST_P(cut_finishing, leaves_trees_that_the_next_runs_bring_to_the_repaired_one) {
    const cut_build& build = cut_builds[std::get<0>(GetParam())];
    const first_cut first = std::get<1>(GetParam());
    power_cut_session session(e2e::crash_bbs());
    const long first_event = event_of(first, session.trace(build));
    ASSERT_GT(first_event, 0) << "no swap in the run";
    session.start_from_cut(build, first_event);
    const std::vector<run_event> events = session.trace(build);
    ASSERT_FALSE(events.empty());
    cut_tally tally;
    session.cut_and_check(build, events, cut_points(events, writes_per_file), {}, tally);
    report(std::string(build.name) + " build, finishing a swap cut " + first_cut_names[static_cast<int>(first)] +
               ", " + std::to_string(events.size()) + " events",
           tally);
    expect_nothing_lost(tally);
}

INSTANTIATE_TEST_SUITE_P(
    power_cut, cut_finishing,
    ::testing::Combine(::testing::Values(0, 1),
                       ::testing::Values(first_cut::no_pair_begun, first_cut::a_pair_half_done,
                                         first_cut::last_pair_half_done, first_cut::every_pair_done)),
    [](const ::testing::TestParamInfo<finishing_case>& info) {
        return std::string(cut_builds[std::get<0>(info.param)].name) + "_" +
               first_cut_names[static_cast<int>(std::get<1>(info.param))];
    });

// Boards with an earlier run's backups where areas keep their .DIRs in one
// folder of their own, two or three of them (consecutive in FBASES.DAT, and
// the last ones of the folder), taking turns with areas in the data folder.
sample::sample_options shared_folder_bbs(int sharing) {
    sample::sample_options options;
    options.area_folders = sharing == 2 ? ".AA.B" : ".A.AA.B";
    options.empty_areas = 0;
    options.files = 10 * static_cast<int>(options.area_folders.size());
    options.orphans = 6;
    options.stale_backups = true;
    options.seed = 24;
    return options;
}

// The events before which a kill leaves a committed journal: from the one
// after the journal's commit to its deletion.
std::vector<long> committed_window(const std::vector<run_event>& events) {
    long commit = 0;
    long removal = 0;
    for (const run_event& event : events) {
        if (event.kind == "rename" && event.what.ends_with("veltrask.jnl") && commit == 0) commit = event.number;
        if (event.kind == "unlink" && event.what.ends_with("veltrask.jnl")) removal = event.number;
    }
    std::vector<long> window;
    for (long event = commit + 1; commit > 0 && event <= removal; ++event) window.push_back(event);
    return window;
}

enum class cut_run { repair, undo };

struct shared_folder_case {
    int build;
    int sharing;
    cut_run run;
    bool finishing;  // the runs that finish the run killed at each point, rather than the run itself
};

std::string shared_folder_name(const shared_folder_case& c) {
    return std::string(cut_builds[c.build].name) + "_" + std::to_string(c.sharing) + "_in_a_folder_" +
           (c.run == cut_run::repair ? "repair" : "undo") + (c.finishing ? "_finishing" : "");
}

std::string shared_folder_test_name(const ::testing::TestParamInfo<shared_folder_case>& info) {
    return shared_folder_name(info.param);
}

void PrintTo(const shared_folder_case& c, std::ostream* out) { *out << shared_folder_name(c); }

class cut_on_shared_folders : public ::testing::TestWithParam<shared_folder_case> {};

// The run starts beside a repair killed before its commit, whose new files
// and draft are there too; an undo starts from the repaired board. Either
// the run is cut at every point, or it is killed at every point where it
// leaves a journal and each run that finishes it is cut at every point.
TEST_P(cut_on_shared_folders, leaves_trees_that_the_next_runs_bring_to_the_expected_one) {
    const shared_folder_case& c = GetParam();
    const cut_build& build = cut_builds[c.build];
    power_cut_session session(shared_folder_bbs(c.sharing));
    if (c.run == cut_run::undo) session.undo_after_repair();
    session.leave_killed_repair(build);
    const std::vector<run_event> events = session.trace(build);
    ASSERT_FALSE(events.empty());
    cut_tally tally;
    if (!c.finishing) {
        session.cut_and_check(build, events, cut_points(events, writes_per_file), {}, tally);
    } else {
        const std::vector<long> kills = committed_window(events);
        ASSERT_FALSE(kills.empty());
        for (const long kill : kills) {
            session.start_from_cut(build, kill);
            const std::vector<run_event> finishing = session.trace(build);
            session.cut_and_check(build, finishing, cut_points(finishing, writes_per_file), {}, tally);
            if (tally.lost > 0) break;
        }
    }
    report(shared_folder_name(c) + ", " + std::to_string(events.size()) + " events", tally);
    expect_nothing_lost(tally);
}

std::vector<shared_folder_case> shared_folder_cases() {
    std::vector<shared_folder_case> cases;
    for (const int build : {0, 1})
        for (const int sharing : {2, 3})
            for (const cut_run run : {cut_run::repair, cut_run::undo})
                for (const bool finishing : {false, true}) cases.push_back({build, sharing, run, finishing});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(power_cut, cut_on_shared_folders, ::testing::ValuesIn(shared_folder_cases()),
                         shared_folder_test_name);

class cut_with_a_sync_left_out : public ::testing::TestWithParam<std::string> {};

// A loss that is lost data, not a refusal to go on: a file missing or
// different, a record gone or showing another record's text.
bool loses_data(const std::string& loss) {
    for (const char* sign : {"missing", "differs", " record "})
        if (loss.find(sign) != std::string::npos) return true;
    return false;
}

// The syncfs before the commit, every directory sync, or, where the run
// syncs file by file, every file's sync: left out, the cuts from the first
// sync on find trees where data is lost. Without directory syncs, a backup
// of an earlier run that comes back stops the next run before any data is
// lost, so that case runs on a BBS without backups: then the swap's renames
// are what a cut loses.
TEST_P(cut_with_a_sync_left_out, finds_lost_data) {
    const cut_build& build = cut_builds[0];
    sample::sample_options options = e2e::crash_bbs();
    options.stale_backups = GetParam() != "folder";
    power_cut_session session(options);
    if (GetParam() == "file") session.sync_file_by_file();
    const std::vector<run_event> events = session.trace(build);
    std::vector<long> points;
    long first_sync = 0;
    for (const run_event& event : events)
        if (first_sync == 0 && (event.kind == "syncfs" || event.kind == "folder-sync" ||
                                (event.kind == "fsync" && GetParam() == "file")))
            first_sync = event.number;
    for (const long point : cut_points(events, writes_per_file))
        if (point > first_sync) points.push_back(point);
    cut_settings settings;
    settings.dropped = GetParam();
    settings.mixes = 4;
    settings.stop_after_losses = 12;
    settings.losses_kept = 12;
    cut_tally tally;
    session.cut_and_check(build, events, points, settings, tally);
    report("the " + GetParam() + " syncs left out", tally);
    const auto found = std::find_if(tally.first_losses.begin(), tally.first_losses.end(), loses_data);
    ASSERT_NE(found, tally.first_losses.end()) << "no cut lost data; " << tally.lost << " trees were not recovered";
    std::cerr << "[ power cut ] as expected: " << found->substr(0, 1500) << "\n";
}

INSTANTIATE_TEST_SUITE_P(power_cut, cut_with_a_sync_left_out, ::testing::Values("syncfs", "folder", "file"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// scripts/power-cut: seeded rounds until VELTRASK_POWER_CUT_SECONDS (default
// 600) have passed, each on a BBS of its own seed (8 to 36 areas, 1 to 6 of
// them in their own folders), in either build, a repair or the finishing of
// a swap cut anywhere, every event a cut point, four mixes a cut.
TEST(power_cut_sweep, DISABLED_seeded_rounds) {
    const char* seconds_text = std::getenv("VELTRASK_POWER_CUT_SECONDS");
    const long seconds = seconds_text != nullptr ? std::strtol(seconds_text, nullptr, 10) : 600;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    };
    cut_tally total;
    int rounds = 0;
    while (elapsed() < seconds && total.lost == 0) {
        ++rounds;
        sample::sample_options options = e2e::crash_bbs();
        options.seed = 1000 + static_cast<std::uint64_t>(rounds);
        options.areas = 8 + rounds % 29;
        options.files = 10 * options.areas;
        options.own_dir_areas = 1 + rounds % 6;
        const cut_build& build = cut_builds[rounds % 2];
        power_cut_session session(options);
        std::vector<run_event> events = session.trace(build);
        std::string what = "repair";
        if (rounds % 3 == 0) {
            const auto first = static_cast<first_cut>((rounds / 3) % 4);
            session.start_from_cut(build, event_of(first, events));
            events = session.trace(build);
            what = std::string("finishing, ") + first_cut_names[static_cast<int>(first)];
        }
        cut_settings settings;
        settings.mixes = 4;
        settings.seed = static_cast<std::uint64_t>(rounds) * 1000003;
        cut_tally tally;
        session.cut_and_check(build, events, cut_points(events, 0), settings, tally);
        report("round " + std::to_string(rounds) + ", board seed " + std::to_string(options.seed) + ", " +
                   std::to_string(options.areas) + " areas, " + build.name + " build, " + what,
               tally);
        total.cuts += tally.cuts;
        total.trees += tally.trees;
        total.distinct_trees += tally.distinct_trees;
        total.lost += tally.lost;
        total.first_losses.insert(total.first_losses.end(), tally.first_losses.begin(), tally.first_losses.end());
    }
    report("sweep of " + std::to_string(rounds) + " rounds in " + std::to_string(elapsed()) + " s", total);
    expect_nothing_lost(total);
}

}  // namespace
}  // namespace power_cut
