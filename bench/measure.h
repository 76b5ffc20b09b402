// The three timed commands: the floor (copying the tree and syncing the
// copy), and veltrask without a terminal and under a pseudo-terminal.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

enum class terminal { none, pseudo };

struct program_run {
    int exit_code = -1;  // 128 + signal when a signal ended it
    double seconds = 0;
    long peak_rss_anon_kib = 0;
    long peak_hwm_kib = 0;
};

// Runs `program` with `arguments` and `directory` as its current directory, sampling its
// memory while it runs. Under a pseudo-terminal its output is read and
// thrown away until the terminal reports EIO; then the child is reaped.
program_run run_program(const std::string& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& directory, terminal mode);

// `cp -r source destination`, then an fsync of every copied file: seconds.
double run_floor(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace bench
