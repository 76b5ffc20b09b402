// The program's arguments: which lists ask for help, the version, the check
// and the force, which are refused, and the version line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "repair/run/command_line.h"

namespace repair {
namespace {

struct parse_case {
    std::vector<std::string> arguments;  // argv[1] on
    bool force, check, help, version;
};

// The arguments parsed as argv[1] on; the result's argument pointers point
// into `arguments`.
command_line parse_in_place(std::vector<std::string>& arguments) {
    std::vector<char*> argv = {const_cast<char*>("veltrask")};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
}

command_line parse(std::vector<std::string> arguments) { return parse_in_place(arguments); }

TEST(command_line, arguments_ask_for_what_the_table_says) {
    const parse_case cases[] = {
        // arguments                   force  check  help   version
        {{}, false, false, false, false},
        {{"//F"}, true, false, false, false},
        {{"-f"}, true, false, false, false},
        {{"--FORCE"}, true, false, false, false},
        {{"X", "//F"}, false, false, false, false},           // force counts first only...
        {{"--check", "//F"}, true, true, false, false},       // ...or second after the check
        {{"//F", "--check"}, true, true, false, false},
        {{"/check", "/f"}, true, true, false, false},
        {{"--check", "X", "//F"}, false, true, false, false},
        {{"X", "--check", "//F"}, false, true, false, false},
        {{"--Check"}, false, true, false, false},
        {{"X", "/CHECK"}, false, true, false, false},
        {{"-check"}, false, true, false, false},              // the force argument's forms...
        {{"-CHECK"}, false, true, false, false},
        {{"//check"}, false, true, false, false},
        {{"//ChEcK"}, false, true, false, false},
        {{"-check", "-F"}, true, true, false, false},
        {{"//CHECK", "//F"}, true, true, false, false},
        {{"---check"}, false, false, false, false},           // ...and no others
        {{"check"}, false, false, false, false},
        {{"///check"}, false, false, false, false},
        {{"/checks"}, false, false, false, false},
        {{"--help"}, false, false, true, false},
        {{"-h"}, false, false, true, false},
        {{"/?"}, false, false, true, false},
        {{"//F", "X", "/?"}, true, false, true, false},
        {{"--HELP"}, false, false, false, false},             // help and version are exact
        {{"--version"}, false, false, false, true},
        {{"--check", "--version"}, false, true, false, true},
        {{"--Version"}, false, false, false, false},
        {{"--version", "-h"}, false, false, true, false},     // help wins
        {{"-v", "/V", "NODE1", ""}, false, false, false, false},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const command_line result = parse(c.arguments);
        EXPECT_EQ(result.force, c.force);
        EXPECT_EQ(result.check, c.check);
        EXPECT_EQ(result.help, c.help);
        EXPECT_EQ(result.version, c.version);
    }
}

// The list and the undo in the four forms of the check, in any letter case;
// the check, which writes nothing, wins over the undo; the force argument
// may follow the check, list and undo arguments in any order.
TEST(command_line, list_and_undo_arguments_ask_for_them_and_the_force_may_follow_them) {
    struct switch_case {
        std::vector<std::string> arguments;
        bool list, undo, check, force;
    };
    const switch_case cases[] = {
        // arguments                                 list   undo   check  force
        {{"--check", "--list"}, true, false, true, false},
        {{"/list", "/CHECK"}, true, false, true, false},
        {{"--LIST"}, true, false, false, false},
        {{"--check", "--list", "//F"}, true, false, true, true},
        {{"--list", "--check", "/f"}, true, false, true, true},
        {{"--list", "//F", "--check"}, true, false, true, true},
        {{"//F", "--list", "--check"}, true, false, true, true},
        {{"--list", "X", "//F"}, true, false, false, false},
        {{"-list"}, true, false, false, false},
        {{"//LIST", "-Check"}, true, false, true, false},
        {{"--lists", "list", "///list", "---list"}, false, false, false, false},
        {{"--undo"}, false, true, false, false},
        {{"/UNDO"}, false, true, false, false},
        {{"X", "/Undo"}, false, true, false, false},
        {{"--UNDO", "//F"}, false, true, false, true},
        {{"//f", "/undo"}, false, true, false, true},
        {{"--undo", "X", "//F"}, false, true, false, false},
        {{"--undo", "--check"}, false, false, true, false},
        {{"-undo"}, false, true, false, false},
        {{"//UNDO", "//F"}, false, true, false, true},
        {{"/UNDONE"}, false, false, false, false},
        {{"---undo"}, false, false, false, false},
    };
    for (const switch_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const command_line result = parse(c.arguments);
        EXPECT_EQ(result.list, c.list);
        EXPECT_EQ(result.undo, c.undo);
        EXPECT_EQ(result.check, c.check);
        EXPECT_EQ(result.force, c.force);
    }
}

// The JSON list in the list's four forms and any letter case; it wins over
// the text list, and the force argument may follow it as it follows --list.
TEST(command_line, list_equals_json_asks_for_the_list_as_json_lines) {
    struct json_case {
        std::vector<std::string> arguments;
        bool list, json, force;
    };
    const json_case cases[] = {
        // arguments                                 list   json   force
        {{"--check", "--list=json"}, true, true, false},
        {{"-list=json"}, true, true, false},
        {{"/LIST=JSON", "/check"}, true, true, false},
        {{"//List=Json"}, true, true, false},
        {{"--list=json", "--check", "//F"}, true, true, true},
        {{"--check", "//list=json", "-f"}, true, true, true},
        {{"--list", "--list=json"}, true, true, false},
        {{"--list=json", "--list"}, true, true, false},
        {{"--check", "--list"}, true, false, false},
        {{"--check"}, false, false, false},
    };
    for (const json_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const command_line result = parse(c.arguments);
        EXPECT_EQ(result.list, c.list);
        EXPECT_EQ(result.json_list, c.json);
        EXPECT_EQ(result.force, c.force);
        EXPECT_EQ(result.unknown_argument, nullptr);
    }
}

// Every form that asks for something is known, whatever else it stands with,
// and so are words that name no option and the empty argument (ignored);
// any other argument with an option's prefix, and an option's name without
// its prefix, is unknown: the first of them is the one refused.
TEST(command_line, unknown_options_and_bare_option_names_are_the_arguments_refused) {
    struct refusal_case {
        std::vector<std::string> arguments;
        const char* unknown;  // the argument refused, nullptr for none
        const char* meant;
    };
    const refusal_case cases[] = {
        {{"//F", "/f", "-F", "--FORCE", "-h", "--help", "/?", "--version"}, nullptr, nullptr},
        {{"--check", "-Check", "/CHECK", "//check", "--List", "-list", "/list", "//LIST"}, nullptr, nullptr},
        {{"--list=json", "-List=JSON", "/list=Json", "//LIST=json"}, nullptr, nullptr},
        {{"--undo", "-UNDO", "/Undo", "//undo"}, nullptr, nullptr},
        {{"", "X", "NODE1", "F", "h", "checks", "undone", "C:\\BBS"}, nullptr, nullptr},
        {{"--chek"}, "--chek", nullptr},
        {{"--dry-run"}, "--dry-run", nullptr},
        {{"-c"}, "-c", nullptr},
        {{"--check", "-v"}, "-v", nullptr},
        {{"/V", "--check"}, "/V", nullptr},
        {{"/H"}, "/H", nullptr},  // help is exact: -h, --help, /?
        {{"--HELP"}, "--HELP", nullptr},
        {{"--Version"}, "--Version", nullptr},
        {{"-force"}, "-force", nullptr},
        {{"---check"}, "---check", nullptr},
        {{"///undo"}, "///undo", nullptr},
        {{"/checks"}, "/checks", nullptr},
        {{"-"}, "-", nullptr},
        {{"/"}, "/", nullptr},
        {{"--"}, "--", nullptr},
        {{"/home/bbs"}, "/home/bbs", nullptr},
        {{"undo"}, "undo", "--undo"},
        {{"X", "CHECK"}, "CHECK", "--check"},
        {{"--check", "List"}, "List", "--list"},
        {{"--check", "list=JSON"}, "list=JSON", "--list=json"},
        {{"--check", "--list="}, "--list=", nullptr},
        {{"--check", "--list=csv"}, "--list=csv", nullptr},
        {{"--check", "--list=jsonl"}, "--list=jsonl", nullptr},
        {{"--check", "--list:json"}, "--list:json", nullptr},
        {{"--check", "---list=json"}, "---list=json", nullptr},
        {{"//F", "fOrCe"}, "fOrCe", "--force"},
        {{"help"}, "help", "--help"},
        {{"VERSION", "--version"}, "VERSION", "--version"},
        {{"--bogus", "undo"}, "--bogus", nullptr},  // the first one
        {{"undo", "--bogus"}, "undo", "--undo"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = c.arguments;
        const command_line result = parse_in_place(arguments);
        EXPECT_STREQ(result.unknown_argument, c.unknown);
        EXPECT_STREQ(result.meant_option, c.meant);
    }
}

std::string printed(void (*print)(std::FILE*)) {
    std::FILE* file = std::tmpfile();
    print(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

TEST(command_line, version_line_carries_the_build_letter) {
    EXPECT_EQ(printed([](std::FILE* out) { print_version(out, 'D'); }), "VELTRASK v1.00D\n");
    EXPECT_EQ(printed([](std::FILE* out) { print_version(out, 'O'); }), "VELTRASK v1.00O\n");
}

TEST(command_line, usage_fits_an_80_column_screen) {
    const std::string usage = printed(print_usage);
    std::size_t start = 0;
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    EXPECT_EQ(start, usage.size()) << "the text ends with a newline";
}

}  // namespace
}  // namespace repair
