// Trees of files for the end-to-end tests: a temporary folder, a sample BBS
// in it, and the generator's helpers for whole files and trees.
#pragma once

#include <filesystem>

#include "tools/sample_bbs.h"

namespace e2e {

using sample::read_bytes;
using sample::read_tree;
using sample::tree_differences;
using sample::write_bytes;

// A fresh folder, removed with everything in it when the object goes. It
// lies under $TMPDIR when that is short, else under /tmp, so that the data
// directory of a sample BBS in it fits Renegade's 40 characters.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Generates a sample BBS with its root at `root` (options.out is replaced).
sample::sample_bbs make_sample(const std::filesystem::path& root, sample::sample_options options = {});

}  // namespace e2e
