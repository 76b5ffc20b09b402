// The Windows builds of veltrask, run under wine: veltrask.exe and
// veltrask-os2.exe of the Windows build tree (VELTRASK_EXE and
// VELTRASK_OS2_EXE), with wine's 64-bit loader (VELTRASK_WINE) as their
// launcher, and the Windows paths of host files as wine sees them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/veltrask_run.h"

namespace e2e {

// What wine needs besides a run's own variables: its prefix (HOME, or
// WINEPREFIX when the test has one), its loader, and none of its own
// diagnostics on the terminal.
std::vector<std::string> wine_environment();

inline const veltrask_build windows_builds[] = {
    {"dos", VELTRASK_EXE, 'D', VELTRASK_WINE, wine_environment},
    {"os2", VELTRASK_OS2_EXE, 'O', VELTRASK_WINE, wine_environment},
};

// A host path as a Windows program under wine names it through wine's own
// drive Z:, which every prefix maps to the host's root: /tmp/a becomes
// Z:\tmp\a.
std::string wine_path(const std::filesystem::path& host);

// Another Windows process holding a file open with no sharing, for as long
// as the object lives (the program hold_file.exe under wine).
class windows_file_holder {
public:
    // Returns once the file is held. Throws std::runtime_error when it
    // cannot be.
    explicit windows_file_holder(const std::filesystem::path& file);
    // Lets the file go and reaps the process.
    ~windows_file_holder();
    windows_file_holder(const windows_file_holder&) = delete;
    windows_file_holder& operator=(const windows_file_holder&) = delete;

private:
    int pid_ = -1;
    int release_ = -1;  // the holder's standard input; closing it ends the holder
};

// Starts wine's server, and the services it starts with its first program,
// outside any terminal, so that they live on between the runs of a test.
// Started inside a run's pseudo-terminal they would hold it open for
// seconds after that run has ended. Once a process; later calls do nothing.
void start_wine_outside_terminals();

// A run with no terminal and no console at all, as under a scheduler: in a
// session of its own, standard input from /dev/null, standard output and
// error collected.
struct detached_result {
    int exit_code = -1;  // -1 unless it exited
    std::string stdout_bytes;
    std::string stderr_bytes;
};
detached_result run_detached(const veltrask_build& build, const veltrask_request& request);

}  // namespace e2e
