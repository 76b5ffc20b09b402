// The program's arguments: what each one asks for, the usage text and the
// version line; argv is parsed once, by main. A word that means nothing to
// the program is ignored, as BBS events pass arguments of their own; an
// option it does not know is refused, as a mistyped one must not repair.
#pragma once

#include <cstdio>

namespace repair {

struct command_line {
    bool force;    // run on an unknown Renegade version
    bool check;    // read and report only, write nothing
    bool list;     // with the check: the list of its findings on standard output
    bool json_list;  // the list as JSON Lines, one object a finding (--list=json)
    bool undo;     // put the board back as it was before the last repair
    bool help;     // print the usage text and end
    bool version;  // print the version line and end
    // The first argument refused (print_unknown_argument), pointing into
    // argv, or nullptr; and for an option's name given without its prefix,
    // the option it names ("--undo"), else nullptr.
    const char* unknown_argument;
    const char* meant_option;
};

// "--help", "-h" or "/?" anywhere asks for help, "--version" anywhere for the
// version; help wins over version. "--check", "-check", "/check" or
// "//check" (any letter case) anywhere asks for the check, the same four
// forms of "list" for the list, of "list=json" for the list as JSON Lines
// (which wins over the text list) and of "undo" for the undo; the check wins
// over the undo, as it writes nothing. The force argument
// (is_force_argument) counts as the first argument that is not a check,
// list or undo argument. Any other argument that begins with "-" or "/"
// (a lone "-" or "/" too), and the bare names check, list, list=json, undo,
// force, help and version in any letter case, are unknown; other words, and the empty
// argument, are ignored.
command_line parse_command_line(int argc, char** argv);

// "Unknown argument: undo (did you mean --undo?)" and a line end; without
// the parenthesis for an argument that names no option.
void print_unknown_argument(std::FILE* out, const command_line& arguments);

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
