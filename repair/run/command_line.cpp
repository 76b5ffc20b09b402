/*
 * Turns argv into one command_line value and prints the texts that answer it: usage, version and
 * refusal. parse_command_line asks small predicates about each argument, sets a flag for what
 * matches and keeps the first argument that must be refused. It prints nothing and ends nothing;
 * its caller reads the fields and acts on them. Most predicates go through is_form_of, and a new
 * option has to be added to is_known_argument as well, or it would be refused although its flag is
 * set.
 */
#include "repair/run/command_line.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>


namespace repair {
namespace {

// Printed with fputs, not as a format, so a percent sign in it would need no doubling. The
// argument forms and exit codes are typed out here by hand: a change to the predicates below or to
// the exit codes needs the same change in this text.
constexpr const char usage_text[] =
    "VELTRASK repairs the extended file descriptions of a Renegade BBS.\n"
    "\n"
    "Usage: veltrask [--check | --undo] [//F]\n"
    "       veltrask --check --list [//F] > findings.txt\n"
    "       veltrask --check --list=json [//F] > findings.jsonl\n"
    "       veltrask --help | --version\n"
    "\n"
    "Run it, with the BBS off line, in the directory that holds RENEGADE.EXE\n"
    "and RENEGADE.DAT.\n"
    "\n"
    "A .DIR or EXTENDED.DAT that is a symbolic link or has other names (hard\n"
    "links) is refused before anything is written. Ctrl+C before the swap ends\n"
    "the run with nothing replaced; during the swap the run finishes first.\n"
    "One run at a time works on a board: a run that finds another VELTRASK\n"
    "working on it ends at once with exit code 5, touching nothing. On a BBS of\n"
    "several nodes, run it from the events of one node only. A run that fails\n"
    "leaves no file of its own behind; one that is killed may leave partial\n"
    "files, which the next run removes or finishes.\n"
    "\n"
    "  //F, /F, -F, --force  run on a Renegade version that RENEGADE.EXE's size\n"
    "                        does not tell, with 9-line descriptions and the\n"
    "                        file records the .DIR files show: 146 bytes, or\n"
    "                        148 for Renegade's builds from 1999 on (a board\n"
    "                        of both is refused); the first argument, or the\n"
    "                        one after the check, list or undo arguments\n"
    "  --check, -check,      read and report, write nothing: exit 0 when there is\n"
    "  /check, //check       nothing to repair, 1 when a repair would change\n"
    "                        something (any letter case, as the force argument)\n"
    "  --list, -list,        with the check: after its screen, one line for each\n"
    "  /list, //list         finding on standard output, tab-separated: area,\n"
    "                        area name, path, record, file name, finding, detail\n"
    "  --list=json,          with the check: the list as JSON Lines, one object a\n"
    "  -list=json, ...       finding with those keys, names in UTF-8\n"
    "  --undo, -undo,        put the board back as it was before the last repair:\n"
    "  /undo, //undo         EXTENDED.DAT and each .DIR swapped with its backup\n"
    "                        (extended.old, the .OLD beside it), only while the\n"
    "                        live files are still what that repair made of them;\n"
    "                        else, or when it was undone already, exit 255 with\n"
    "                        nothing touched. A repair afterwards redoes it\n"
    "  -h, --help, /?        print this text and end\n"
    "  --version             print the version and end\n"
    "\n"
    "Any other argument that begins with - or / (a lone - or / too) is refused\n"
    "before anything is read, with exit code 255, and so are check, list, undo,\n"
    "force, help and version without their prefix. Other words are ignored, as\n"
    "BBS events may pass their own.\n"
    "\n"
    "Environment:\n"
    "  PATH, RENEGADE        where RENEGADE.EXE and RENEGADE.DAT are looked for\n"
    "                        after the current directory, in that order: lists\n"
    "                        of directories separated by ';' or ':'\n"
    "  VELTRASK_DRIVE_X      the host folder for DOS drive X: (any letter) in the\n"
    "                        paths RENEGADE.DAT and FBASES.DAT hold\n"
    "  VELTRASK_LOCAL_LOCKS_OK\n"
    "                        \"1\": run on a share mounted to keep its locks on\n"
    "                        this machine (CIFS nobrl, NFS local_lock=posix or\n"
    "                        all), which is otherwise refused; for a share that\n"
    "                        no other machine uses\n"
    "  TERM                  unset, empty or \"dumb\": the screen is not drawn; the\n"
    "                        final screen goes to standard error as text, as with\n"
    "                        no terminal, after a line with the run's start (local\n"
    "                        time, ISO 8601) and the version\n"
    "  NO_COLOR              set and not empty: the screen is drawn without colours\n"
    "\n"
    "Exit codes:\n"
    "  0    the repair or the undo completed, or the check found nothing to repair\n"
    "  1    the check found something a repair would change, or a linked file\n"
    "  5    a file would not open, or another VELTRASK is working on the board\n"
    "  255  any other failure\n";

// The forms the force argument has, in any letter case, so that a mistyped
// check, list or undo never repairs: "--word", "-word", "/word" and "//word".
bool is_form_of(const char* argument, const char* word) {
    // The rest after the prefix must be the whole word, so the order of the prefixes does not
    // matter. For "//check", "/" leaves "/check", which fails, and then "//" leaves "check", which
    // matches; "/-check" matches with none of them.
    for (const char* prefix : {"--", "-", "/", "//"}) {
        const std::size_t length = std::strlen(prefix);
        // The prefix is compared first: only when it matches is the argument known to be at least
        // `length` characters long, so that argument + length stays within the string. For a lone
        // "-" it points at the terminator, and the empty rest matches no word.
        if (std::strncmp(argument, prefix, length) == 0 && strcasecmp(argument + length, word) == 0) return true;
    }
    return false;
}

bool is_check_argument(const char* argument) { return is_form_of(argument, "check"); }

bool is_undo_argument(const char* argument) { return is_form_of(argument, "undo"); }

bool is_list_argument(const char* argument) { return is_form_of(argument, "list"); }

// The word is compared whole, so "--list=json" is not also a plain list argument, and "--list=xml"
// is neither and ends up refused.
bool is_json_list_argument(const char* argument) { return is_form_of(argument, "list=json"); }

// The check, list and undo arguments may stand before the force argument,
// in any order.
bool is_force_position(int argc, char** argv) {
    // Walks from the first argument and stops at the first one that settles it. "--check --list
    // //F" forces; "event //F" does not, as "event" ends the walk, and the //F after it is still a
    // known argument and so not refused.
    for (int i = 1; i < argc; ++i) {
        if (is_force_argument(argv[i])) return true;
        if (!is_check_argument(argv[i]) && !is_list_argument(argv[i]) && !is_json_list_argument(argv[i]) &&
            !is_undo_argument(argv[i]))
            return false;
    }
    // Reached when there are no arguments, or only check, list and undo ones.
    return false;
}

// Unlike the check, list, undo and force arguments, these are matched in their exact case:
// "--HELP" is not help, and its prefix then gets it refused as unknown.
bool is_help_argument(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
           std::strcmp(argument, "/?") == 0;
}

bool is_version_argument(const char* argument) { return std::strcmp(argument, "--version") == 0; }

// Has to cover each predicate that parse_command_line acts on, as an argument with an option
// prefix that is missing here is refused.
bool is_known_argument(const char* argument) {
    return is_help_argument(argument) || is_version_argument(argument) || is_check_argument(argument) ||
           is_list_argument(argument) || is_json_list_argument(argument) || is_undo_argument(argument) ||
           is_force_argument(argument);
}

// An argument written as an option. One that the program does not know is
// refused, so that a mistyped option ("--chek", "--dry-run") ends the run
// before it repairs.
bool has_option_prefix(const char* argument) { return argument[0] == '-' || argument[0] == '/'; }

// The option that a bare word names, in any letter case ("undo" names
// "--undo"), or nullptr. Such a word is refused too: ignored, "undo" would
// repair and so replace the backups that the undo needs.
const char* option_named_by(const char* argument) {
    // option + 2 skips the "--", so one table serves both the comparison and the suggested
    // spelling. The result is a string literal, which stays valid for the whole run.
    for (const char* option : {"--check", "--list", "--list=json", "--undo", "--force", "--help", "--version"})
        if (strcasecmp(argument, option + 2) == 0) return option;
    return nullptr;
}

}  // namespace

// The four spellings are the complete set: "/force" and "-force" are not among them and are
// refused as unknown.
bool is_force_argument(const char* argument) {
    if (argument == nullptr) return false;
    for (const char* form : {"//F", "/F", "-F", "--force"})
        if (strcasecmp(argument, form) == 0) return true;
    return false;
}

// Flags are collected in any order, and conflicts between them are settled after the loop, so
// "--undo --check" and "--check --undo" give the same result.
command_line parse_command_line(int argc, char** argv) {
    // Starts with all flags false and both pointers null; the test for an earlier refusal in the
    // loop relies on that.
    command_line result{};
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (is_help_argument(argument)) result.help = true;
        if (is_version_argument(argument)) result.version = true;
        if (is_check_argument(argument)) result.check = true;
        if (is_list_argument(argument)) result.list = true;
        // Sets list as well, so that a caller's test for a list without the check covers both
        // forms. Nothing clears json_list, so it wins over "--list" in either order.
        if (is_json_list_argument(argument)) result.list = result.json_list = true;
        if (is_undo_argument(argument)) result.undo = true;
        // The first refusal stands: later arguments still set flags but no longer touch these two
        // pointers. Without this, "undo event" would lose its suggestion, as "event" would set
        // meant_option back to null.
        if (result.unknown_argument != nullptr) continue;
        result.meant_option = option_named_by(argument);
        // The two cases do not overlap: a bare name has no prefix, and "--chek" names no option,
        // so it is refused with meant_option null. The empty argument has neither and passes.
        if (result.meant_option != nullptr || (has_option_prefix(argument) && !is_known_argument(argument)))
            result.unknown_argument = argument;
    }
    if (result.help) result.version = false;
    if (result.check) result.undo = false;
    // Worked out apart from the loop, as it depends on what stands before the argument and not
    // only on its presence.
    result.force = is_force_position(argc, argv);
    return result;
}

// Needs unknown_argument set, as a null pointer must not reach %s; the caller tests it first.
void print_unknown_argument(std::FILE* out, const command_line& arguments) {
    std::fprintf(out, "Unknown argument: %s", arguments.unknown_argument);
    if (arguments.meant_option != nullptr) std::fprintf(out, " (did you mean %s?)", arguments.meant_option);
    std::fputc('\n', out);
}

void print_usage(std::FILE* out) { std::fputs(usage_text, out); }

// The reference to an array keeps its size in the type, so sizeof gives 32 and not the size of a
// pointer; a longer text is cut to 31 characters and the terminator. VELTRASK_VERSION must be a
// string literal, as it is joined to the format.
void format_version(char (&text)[version_text_size], char build_letter) {
    std::snprintf(text, sizeof text, "VELTRASK v" VELTRASK_VERSION "%c", build_letter);
}

void print_version(std::FILE* out, char build_letter) {
    char text[version_text_size];
    format_version(text, build_letter);
    std::fprintf(out, "%s\n", text);
}

}  // namespace repair
