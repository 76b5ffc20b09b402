// The program's arguments: which lists ask for help, the version, the check
// and the force, and the version line.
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

command_line parse(std::vector<std::string> arguments) {
    std::vector<char*> argv = {const_cast<char*>("veltrask")};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
}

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

// The undo in the four forms of the check, in any letter case; the check,
// which writes nothing, wins over it; the force argument may follow it.
TEST(command_line, undo_arguments_ask_for_the_undo) {
    struct undo_case {
        std::vector<std::string> arguments;
        bool undo, check, force;
    };
    const undo_case cases[] = {
        {{"--undo"}, true, false, false},
        {{"/UNDO"}, true, false, false},
        {{"X", "/Undo"}, true, false, false},
        {{"--UNDO", "//F"}, true, false, true},
        {{"//f", "/undo"}, true, false, true},
        {{"--undo", "X", "//F"}, true, false, false},
        {{"--undo", "--check"}, false, true, false},
        {{"-undo"}, true, false, false},
        {{"//UNDO", "//F"}, true, false, true},
        {{"/UNDONE"}, false, false, false},
        {{"---undo"}, false, false, false},
    };
    for (const undo_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const command_line result = parse(c.arguments);
        EXPECT_EQ(result.undo, c.undo);
        EXPECT_EQ(result.check, c.check);
        EXPECT_EQ(result.force, c.force);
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
