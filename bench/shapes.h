// The BBS shapes the benchmark runs, and the trees it generates for each:
// the pristine tree every run starts from and what a correct repair leaves.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/sample_bbs.h"

namespace bench {

struct shape {
    std::string name;  // "500x2000": areas x file records per area
    int areas = 0;
    int files_per_area = 0;
    bool dirs_in_data_folder = false;  // every .DIR in the data directory, none in an area's own folder

    long long records() const { return static_cast<long long>(areas) * files_per_area; }
};

// 500 x 2,000 and 5,000 x 200 (one million records each, the second with
// every .DIR in the data directory), and 50 x 2,000.
std::vector<shape> standard_shapes();

// Shapes from a comma-separated list: standard shapes by name, or any
// other "AxF", which is A areas of F records with the generator's default
// own-folder areas. Throws std::invalid_argument for anything else.
std::vector<shape> parse_shapes(const std::string& list);

// The generator's options for the shape, writing into `out`: 60 % of the
// records described, as many orphaned blocks as 40 % of the described
// records, 9 lines, file records of `layout`, a fixed seed, and relative
// directories ("DATA/", "AREAS/") so that the tree works wherever it is
// copied. 148-byte records come with a RENEGADE.EXE of no known size.
sample::sample_options shape_options(const shape& bbs, const std::filesystem::path& out,
                                     sample::record_layout layout = sample::layout_146);

// The essential floor's arguments for the shape's tree: the record size and
// the lines of a description.
std::vector<std::string> essential_arguments(const shape& bbs, sample::record_layout layout);

// Writes the shape's tree into `pristine` and what a correct repair makes of
// it into `expected`. The work runs in a child process, so that this process
// stays small (every child it forks starts as a copy of it) and the
// gigabytes the generator holds are given back when it ends.
void write_shape_trees(const shape& bbs, sample::record_layout layout, const std::filesystem::path& pristine,
                       const std::filesystem::path& expected);

}  // namespace bench
