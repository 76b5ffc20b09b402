// One timed run of a program on a fresh copy of a shape's tree, checked
// against what it must leave there: what every command of a round but the
// copy floor does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"

namespace bench {

// The trees of one shape and the folder the runs work in.
struct shape_trees {
    std::filesystem::path work;
    std::filesystem::path pristine;  // what every run starts from
    std::filesystem::path expected;  // what a correct repair leaves
};

// A fresh copy of the pristine tree, and no dirty page left on the file
// system, so that the timed command does not share the disk with writeback.
std::filesystem::path fresh_copy(const shape_trees& trees);

// How a run's tree is checked: every file byte for byte, or only that the
// same files are there (a floor that does not clean the blocks).
enum class tree_check { contents, entries };

struct checked_run {
    program_run run;
    bool right = false;  // exited with 0 and left the expected tree
};

// Runs `program` in a fresh copy, checks the copy, prints the round's line
// ("  round 2  no terminal  0.412 s  ...  ok") with the first differences,
// and removes the copy.
checked_run run_on_copy(const shape_trees& trees, int round, const char* label, const std::string& program,
                        const std::vector<std::string>& arguments, terminal mode, tree_check check);

}  // namespace bench
