// The program: the refusal of an unknown argument, --help, --version and the
// refusal of a list without the check print and end before anything else,
// with no screen and no file touched; everything else is a run. The
// arguments are parsed here, once.
#include <cstdio>

#include "repair/io/exit_codes.h"
#include "repair/run/command_line.h"
#include "repair/run/run_driver.h"
#include "screen/screen.h"

namespace {

// 0 once the text has reached standard output, 255 when writing it failed.
int printed_status() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? repair::exit_completed : repair::exit_failed;
}

// The usage on standard error, as standard output may be where a list was to
// go; a refusal's exit code.
int refused_with_usage() {
    repair::print_usage(stderr);
    std::fflush(stderr);
    return repair::exit_failed;
}

}  // namespace

int main(int argc, char** argv) {
    const repair::command_line arguments = repair::parse_command_line(argc, argv);
    // Before the help: the line as typed is wrong, whatever else it asks for.
    if (arguments.unknown_argument != nullptr) {
        repair::print_unknown_argument(stderr, arguments);
        return refused_with_usage();
    }
    if (arguments.help) {
        repair::print_usage(stdout);
        return printed_status();
    }
    if (arguments.version) {
        repair::print_version(stdout, screen::build_letter());
        return printed_status();
    }
    if (arguments.list && !arguments.check) return refused_with_usage();
    repair::run(arguments);
}
