// Power cuts of whole runs on a sample BBS, end to end: the power-cut build
// of veltrask (power_cut_veltrask.cpp) runs on the tree and is cut at a
// chosen event; each tree the cut may leave is put where the BBS lies, and
// the real veltrask, a fresh process, runs on it until a repair completes
// (run_recovery). The BBS must then be as it was or exactly repaired, every
// record with its own description, the last run ending with 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/recovery_checks.h"
#include "tests/e2e/traced_run.h"
#include "tests/e2e/undo_checks.h"
#include "tests/power_cut/power_cut_layer.h"

namespace power_cut {

// The power-cut builds, with the real build each one's trees are recovered by.
struct cut_build {
    const char* name;  // "dos", "os2"
    e2e::veltrask_build layered;
    const e2e::veltrask_build& real;
};

extern const cut_build cut_builds[2];

// One event of a run, as the layer logs it.
struct run_event {
    long number = 0;
    std::string kind;  // "create", "write", "truncate", "fsync", "folder-sync", "syncfs", "rename", "link", "unlink"
    std::string what;  // the path, or "from -> to"
};

// Where to cut: before and after every event that is not a write (every
// name made, moved or removed, every cut and every sync), every write to a
// file written no more than `writes_per_file` times (the journal), the first
// and last write and a spread of `writes_per_file` writes to any other file,
// and at the end of the run. Event numbers; count + 1 is the end.
std::vector<long> cut_points(const std::vector<run_event>& events, int writes_per_file);

// "before event 7 (rename ...)", or "at the end of the run".
std::string describe_cut(const std::vector<run_event>& events, long point);

// What the trees of cuts were found to be.
struct cut_tally {
    int cuts = 0;
    int trees = 0;           // written by the cuts
    int distinct_trees = 0;  // of them, checked (equal ones are checked once)
    int lost = 0;            // trees that the checks failed on
    std::vector<std::string> first_losses;  // what went wrong, for the first few
};

struct cut_settings {
    int mixes = 2;               // random mixes a cut, besides all-synced and all-written
    std::uint64_t seed = 1;      // of the first mix of the first cut; each cut moves on
    std::string dropped;         // a kind of sync the model forgets (VELTRASK_POWER_CUT_DROP)
    int stop_after_losses = 3;   // stop once this many trees were lost
    int losses_kept = 3;         // in cut_tally::first_losses
};

class power_cut_session {
public:
    explicit power_cut_session(const sample::sample_options& options);

    const sample::sample_bbs& bbs() const { return bbs_; }

    // Runs the layered build from the start tree, logging its events; a
    // complete run is expected, and one that leaves no folder unsynced as
    // its swap journal is committed or deleted.
    std::vector<run_event> trace(const cut_build& build);

    // From here on every layered run syncs file by file, as where the whole
    // file system cannot be synced (VELTRASK_POWER_CUT_FILE_BY_FILE).
    void sync_file_by_file() { file_by_file_ = true; }

    // From here on the runs cut are undos: the start tree is repaired (by
    // the real veltrask), the layered runs undo that repair, and each tree a
    // cut leaves must be brought by the next runs to the undone tree.
    void undo_after_repair();

    // Puts a repair killed before its journal's commit, with its new files
    // written and nothing deleted, on the start tree: its new files and its
    // draft stay beside the board. The result is the base tree from here on.
    void leave_killed_repair(const cut_build& build);

    // Makes the start tree what a run from the base tree (the start tree
    // before any start_from_cut), cut at `event`, leaves when everything it
    // wrote reached the disk (what a killed run leaves).
    void start_from_cut(const cut_build& build, long event);

    // Cuts a run from the start tree at each of `points`, checks every
    // distinct tree the cuts leave, and adds to `tally`.
    void cut_and_check(const cut_build& build, const std::vector<run_event>& events, const std::vector<long>& points,
                       const cut_settings& settings, cut_tally& tally);

private:
    e2e::pty_result run_layered(const cut_build& build, const std::vector<std::string>& environment) const;
    // The failures of the checks of the tree now at the BBS's place.
    std::vector<std::string> problems_of_tree(const cut_build& build) const;

    e2e::temp_dir temp_;
    sample::sample_bbs bbs_;
    sample::repair_expectation expectation_;
    std::optional<e2e::pristine_copy> base_;
    std::optional<e2e::pristine_copy> start_;
    e2e::run_recovery recovery_{bbs_, expectation_};
    std::optional<e2e::undo_recovery> undo_;  // set for undos
    std::vector<std::string> arguments_;      // of the layered runs
    bool file_by_file_ = false;
    std::set<std::string> seen_trees_;  // fingerprints of the trees checked
};

}  // namespace power_cut
