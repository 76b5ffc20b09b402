// The two veltrask builds and a plain way to run one on a sample BBS, for
// the end-to-end test files.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/pty_run.h"

namespace e2e {

struct veltrask_build {
    const char* name;  // "dos", "os2"
    const char* program;
    char letter;       // the build letter of the banner
    // What runs `program` when it is no host program (wine, for the Windows
    // builds), with `program` as its first argument; nullptr for none.
    const char* launcher = nullptr;
    // The variables that the launcher needs besides the run's own.
    std::vector<std::string> (*launcher_environment)() = nullptr;
};

// The two programs of this build, "dos" then "os2" (veltrask_run.cpp).
extern const veltrask_build veltrask_builds[2];

inline std::ostream& operator<<(std::ostream& out, const veltrask_build& build) { return out << build.name; }

// Row 1 of every run.
inline std::string banner_text(char letter) { return std::string("VELTRASK v1.00") + letter + " \xF9 Morvandel"; }

// Where and how to run: `run_in(cwd).path(host_path).arguments({"//F"})`.
struct veltrask_request {
    std::filesystem::path cwd;
    std::vector<std::string> argument_list;
    std::optional<std::string> path_variable;      // PATH; unset when empty
    std::optional<std::string> renegade_variable;  // RENEGADE; unset when empty
    std::vector<std::string> more_environment;     // more "NAME=value" entries
    output_route stdout_route = output_route::terminal;
    std::filesystem::path stdout_file;

    veltrask_request& arguments(std::vector<std::string> values) {
        argument_list = std::move(values);
        return *this;
    }
    veltrask_request& path(std::string value) {
        path_variable = std::move(value);
        return *this;
    }
    veltrask_request& renegade(std::string value) {
        renegade_variable = std::move(value);
        return *this;
    }
    veltrask_request& environment(std::string entry) {
        more_environment.push_back(std::move(entry));
        return *this;
    }
    veltrask_request& stdout_to(std::filesystem::path file) {
        stdout_route = output_route::file;
        stdout_file = std::move(file);
        return *this;
    }
};

inline veltrask_request run_in(std::filesystem::path cwd) {
    veltrask_request request;
    request.cwd = std::move(cwd);
    return request;
}

// How a run of the build starts: the program (through its launcher), the
// arguments and the environment, under an 80 x 25 pty.
inline pty_options veltrask_options(const veltrask_build& build, const veltrask_request& request) {
    pty_options options;
    options.program = build.launcher ? build.launcher : build.program;
    if (build.launcher) options.arguments.push_back(build.program);
    options.arguments.insert(options.arguments.end(), request.argument_list.begin(), request.argument_list.end());
    options.cwd = request.cwd;
    options.environment = base_environment();
    if (build.launcher_environment) {
        const std::vector<std::string> more = build.launcher_environment();
        options.environment.insert(options.environment.end(), more.begin(), more.end());
    }
    if (request.path_variable) options.environment.push_back("PATH=" + *request.path_variable);
    if (request.renegade_variable) options.environment.push_back("RENEGADE=" + *request.renegade_variable);
    options.environment.insert(options.environment.end(), request.more_environment.begin(),
                               request.more_environment.end());
    options.stdout_route = request.stdout_route;
    options.stdout_file = request.stdout_file;
    return options;
}

// Runs the build under an 80 x 25 pty with base_environment() plus the
// request's variables.
inline pty_result run_veltrask(const veltrask_build& build, const veltrask_request& request) {
    return pty_run(veltrask_options(build, request));
}

}  // namespace e2e
