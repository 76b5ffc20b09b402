// The Windows row: the cross-built veltrask.exe under wine beside the POSIX
// veltrask on one board of 150 areas x 800 records, wine's start-up
// (veltrask.exe --version) and the essential floor's Windows build under
// wine, in interleaved rounds.
#pragma once

#include <filesystem>
#include <string>

#include "bench/report.h"

namespace bench {

struct windows_programs {
    std::string exe;    // veltrask.exe
    std::string wine;   // wine's loader, absolute
    std::string posix;  // the POSIX veltrask
    std::string essential;  // essential_io.exe; empty: not timed
};

// The board of the row.
shape windows_shape();

// Generates the board in `work`, makes wine's prefix when there is none
// (WINEPREFIX, else ~/.wine), keeps wine's server up between the runs, and
// times `runs` rounds. Wine's own diagnostics are turned off (WINEDEBUG=-all).
windows_result measure_windows_row(const windows_programs& programs, int runs, const std::filesystem::path& work);

// `name` along PATH, absolute; empty when it is not there.
std::string find_on_path(const std::string& name);

}  // namespace bench
