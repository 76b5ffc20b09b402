// The program's arguments: what each one asks for, the usage text and the
// version line; argv is parsed once, by main. An argument that means nothing to the program is ignored, as
// BBS events pass arguments of their own.
#pragma once

#include <cstdio>

namespace repair {

struct command_line {
    bool force;    // run on an unknown Renegade version
    bool check;    // read and report only, write nothing
    bool list;     // with the check: the list of its findings on standard output
    bool undo;     // put the board back as it was before the last repair
    bool help;     // print the usage text and end
    bool version;  // print the version line and end
};

// "--help", "-h" or "/?" anywhere asks for help, "--version" anywhere for the
// version; help wins over version. "--check", "-check", "/check" or
// "//check" (any letter case) anywhere asks for the check, the same four
// forms of "list" for the list and of "undo" for the undo; the check wins
// over the undo, as it writes nothing. The force argument
// (is_force_argument) counts as the first argument that is not a check,
// list or undo argument.
command_line parse_command_line(int argc, char** argv);

// "//F", "/F", "-F" and "--force", in either letter case.
bool is_force_argument(const char* argument);

// What the program does, its arguments, environment and exit codes.
void print_usage(std::FILE* out);

// "VELTRASK v1.00D": the name, "v" and the version of project() in
// CMakeLists.txt, and the build letter. The banner and --version show it.
inline constexpr int version_text_size = 32;
void format_version(char (&text)[version_text_size], char build_letter);

// The version text and a line end.
void print_version(std::FILE* out, char build_letter);

}  // namespace repair
