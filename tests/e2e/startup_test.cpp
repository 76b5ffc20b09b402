// Start-up of a real run in an 80 x 25 terminal: RENEGADE.EXE and
// RENEGADE.DAT looked for in the current directory, along PATH and along
// RENEGADE; the version gate with and without the force argument; a data
// directory without a trailing separator; EXTENDED.DAT held by another
// program; the board lock held by another process, and a FBASES.DAT that a
// repair cannot open for writing; and a screen that never passes through
// standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/failure_reasons.h"
#include "tests/e2e/lock_holder.h"
#include "tests/e2e/sample_tree.h"
#include "tests/e2e/terminal_screen.h"
#include "tests/e2e/veltrask_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// The host's own PATH, which holds no RENEGADE.EXE.
constexpr const char host_path[] = "/usr/bin:/bin";

// Three lines, on rows 10 to 12 of the screen counted from 0; the cursor is then expected on row
// 14, after one blank row.
const std::vector<std::string> exe_not_located = {
    "Error locating \"RENEGADE.EXE\".",
    "File not found in current directory OR path.",
    "Searched here, PATH and RENEGADE; set RENEGADE to the folder that holds it.",
};
// With two lines on rows 10 and 11 and a blank row after them, the cursor is expected on row 13.
const std::vector<std::string> dat_not_located = {
    "Error locating \"RENEGADE.DAT\".",
    "Not found in the current directory, path, or by environment variable.",
};
// Four lines on rows 10 to 13, so the cursor is expected on row 15.
const std::vector<std::string> version_refused = {
    "Warning: Unrecognized Renegade version!  If this version of Renegade",
    "is not compatible with the 10-05-94 or 05-11-96 structures, you may lose",
    "data!  To force VELTRASK to continue anyhow, run it with the parameter //F.",
    "Aborting...",
};

// `path` must be spelt as the run prints it: the tests pass the data directory's string with the
// file name joined straight on, not a path of the host.
std::string error_opening(const std::string& path) { return "Error opening \"" + path + "\"."; }

// A small board that still needs a repair: the tests below expect a check of it to end with 1 and
// a repair with 0. Tests change single options on the returned copy, such as the size of
// RENEGADE.EXE or the data directory.
sample::sample_options small_bbs() {
    sample::sample_options options;
    options.areas = 4;
    options.files = 24;
    options.own_dir_areas = 1;
    options.empty_areas = 1;
    options.orphans = 6;
    return options;
}

// The screen of a run that ended before its scan: the banner in yellow, the
// notice line in white, `messages` from row 11 in light red, every other
// row blank in light grey, and the cursor at `cursor_row` (0-based), column 1.
void expect_failure_screen(const vterm_screen& screen, char letter, const std::vector<std::string>& messages,
                           int cursor_row) {
    const std::string dump = screen_dump(screen);
    const std::string banner = banner_text(letter);
    EXPECT_EQ(screen.row_text(0), row_text(banner)) << dump;
    EXPECT_EQ(screen.row_attributes(0), row_attributes(banner.size(), 0x0E)) << dump;

    const std::string notice = screen.row_text(1);
    // When the row is all blanks, find_last_not_of gives npos, and adding 1 wraps it round to 0.
    // The wording of the notice is not compared; it must only be there and be white up to its last
    // character.
    const std::size_t notice_end = notice.find_last_not_of(' ') + 1;  // 0 when the row is blank
    EXPECT_GT(notice_end, 0u) << "the notice line is blank\n" << dump;
    EXPECT_EQ(screen.row_attributes(1), row_attributes(notice_end, 0x0F)) << dump;

    constexpr int first_message_row = 10;
    // Rows 2 to 9 give a negative index and rows below the last message one past the end; both
    // expect an empty text, for which row_attributes gives light grey throughout. With three
    // messages, row 12 has index 2 and shows the last one, while row 13 has index 3 and must be
    // blank. The test for a negative index has to come before the cast to size_t.
    for (int row = 2; row < screen_rows; ++row) {
        const int message = row - first_message_row;
        const std::string text =
            message >= 0 && message < static_cast<int>(messages.size()) ? messages[static_cast<std::size_t>(message)] : "";
        EXPECT_EQ(screen.row_text(row), row_text(text)) << "row " << row << "\n" << dump;
        EXPECT_EQ(screen.row_attributes(row), row_attributes(text.size(), 0x0C)) << "row " << row;
    }
    EXPECT_EQ(screen.cursor_row(), cursor_row) << dump;
    EXPECT_EQ(screen.cursor_column(), 0) << dump;
    // Scrolling would push rows off the top, so the row numbers above count only when there was
    // none.
    EXPECT_EQ(screen.scrolled_rows(), 0);
}

// Runs each test once for each build in veltrask_builds, with a temporary folder of its own. A
// test makes its trees with case_root, sends its request through run, which picks the build, and
// then looks at the screen, the exit code and often the tree.
class start_up : public ::testing::TestWithParam<veltrask_build> {
protected:
    // The folder has to exist before a test starts a run in it or lists it in PATH or RENEGADE.
    void SetUp() override { fs::create_directories(elsewhere); }

    // A separate tree for each case of a table.
    fs::path case_root(std::size_t index) const { return temp.path() / ("bbs" + std::to_string(index)); }

    pty_result run(const veltrask_request& request) const { return run_veltrask(GetParam(), request); }

    // Must stay declared before `elsewhere`, whose initializer uses its path.
    temp_dir temp;
    const fs::path elsewhere = temp.path() / "elsewhere";  // holds nothing of Renegade's
};

// The sample board does exist, but neither the current directory, PATH nor RENEGADE leads to it.
// The run must therefore stop at the first search, with the message for RENEGADE.EXE and not the
// one for RENEGADE.DAT.
TEST_P(start_up, renegade_exe_found_nowhere_ends_with_255) {
    make_sample(case_root(0), small_bbs());
    const pty_result result =
        run(run_in(elsewhere).path(std::string(host_path) + ":" + elsewhere.string()).renegade(elsewhere.string()));

    expect_failure_screen(*screen_after(result), GetParam().letter, exe_not_located, 14);
    EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe();
}

TEST_P(start_up, renegade_files_are_found_in_the_current_directory_or_along_path_or_renegade) {
    struct located_case {
        const char* name;
        bool in_current_directory;  // else the run starts elsewhere
        std::string dat_folder;     // RENEGADE.DAT's folder inside the tree
        bool on_path;               // the tree's root listed in PATH
        bool on_renegade;           // the tree's root (and dat_folder) listed in RENEGADE
    };
    // Each case opens one way to the files and leaves the others shut. In the last one the two
    // files lie apart: RENEGADE.EXE is in the tree's root and RENEGADE.DAT in CONFIG, so finding
    // the first does not settle where the second is.
    const located_case cases[] = {
        {"both in the current directory", true, "", false, false},
        {"both along PATH", false, "", true, false},
        {"both along RENEGADE only", false, "", false, true},
        {"RENEGADE.EXE in the current directory, RENEGADE.DAT along RENEGADE", true, "CONFIG", false, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const located_case& c = cases[i];
        SCOPED_TRACE(c.name);
        sample::sample_options options = small_bbs();
        options.dat_folder = c.dat_folder;
        const sample::sample_bbs bbs = make_sample(case_root(i), options);
        const std::string dat_dir = (bbs.root / c.dat_folder).string();

        veltrask_request request = run_in(c.in_current_directory ? bbs.root : elsewhere).path(host_path);
        if (c.on_path) request.path(std::string(host_path) + ":" + bbs.root.string());
        // RENEGADE is a list split by semicolons, while the host's PATH uses colons. The folder
        // without Renegade's files comes first, so the search has to go on past an entry that
        // holds nothing.
        if (c.on_renegade) request.renegade(elsewhere.string() + ";" + bbs.root.string() + ";" + dat_dir);
        const pty_result result = run(request);

        const auto screen = screen_after(result);
        // The exit code alone would not show which step failed, so a failed search is looked for
        // by its message first.
        EXPECT_EQ(row_containing(*screen, "Error locating"), -1) << screen_dump(*screen);
        EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe() << "\n" << screen_dump(*screen);
    }
}

TEST_P(start_up, unrecognised_version_without_the_force_argument_is_refused) {
    struct refusal_case {
        std::vector<std::string> arguments;
        bool without_renegade_dat;  // the refusal comes before RENEGADE.DAT is looked for
    };
    // X and G do not force a run, and //F after another argument does not either: only as the
    // first argument does it count here. The last case also lacks RENEGADE.DAT and must still show
    // the version warning, which proves that the version is judged first.
    const refusal_case cases[] = {
        {{}, false}, {{"X"}, false}, {{"G"}, false}, {{"X", "//F"}, false}, {{}, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const refusal_case& c = cases[i];
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + (c.without_renegade_dat ? " without RENEGADE.DAT" : ""));
        sample::sample_options options = small_bbs();
        // One byte more than 85216, a size that the next test runs without the force argument.
        options.exe_size = 85217;
        options.lines = 9;
        sample::sample_bbs bbs = make_sample(case_root(i), options);
        if (c.without_renegade_dat) {
            fs::remove(bbs.path_of(bbs.dat_file));
            // The record of the tree must lose the file as well, or the comparison at the end
            // would report it as missing.
            bbs.files.erase(bbs.dat_file);
        }

        const pty_result result = run(run_in(bbs.root).arguments(c.arguments).path(host_path));

        expect_failure_screen(*screen_after(result), GetParam().letter, version_refused, 15);
        EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe();
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    }
}

// Covers both sides of the version gate. A size that is not recognised runs with each spelling of
// the force argument, and a recognised size runs whatever the argument says. The number of lines
// shows in the outcome, since the repaired tree must match the expectation for a board generated
// with that number.
TEST_P(start_up, force_argument_runs_an_unrecognised_version_with_9_lines_and_is_ignored_otherwise) {
    struct forced_case {
        std::int64_t exe_size;
        int lines;  // what the run must take
        std::vector<std::string> arguments;
    };
    // Size 85217 needs the force argument, here in five spellings, one of them in lower case.
    // Sizes 92032 and 85216 are recognised and take 9 and 4 lines; for 85216, //F must not turn
    // the 4 into 9.
    const forced_case cases[] = {
        {85217, 9, {"//F"}}, {85217, 9, {"/F"}},   {85217, 9, {"-F"}},      {85217, 9, {"--force"}},
        {85217, 9, {"//f"}}, {92032, 9, {"X"}},    {85216, 4, {"//F"}},     {85216, 4, {"G", "x"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const forced_case& c = cases[i];
        SCOPED_TRACE(std::to_string(c.exe_size) + " bytes, " + ::testing::PrintToString(c.arguments));
        sample::sample_options options = small_bbs();
        options.exe_size = c.exe_size;
        options.lines = c.lines;
        const sample::sample_bbs bbs = make_sample(case_root(i), options);

        const pty_result result = run(run_in(bbs.root).arguments(c.arguments).path(host_path));

        const auto screen = screen_after(result);
        EXPECT_EQ(row_containing(*screen, "Warning"), -1) << screen_dump(*screen);
        EXPECT_EQ(row_containing(*screen, "Aborting"), -1) << screen_dump(*screen);
        EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe() << "\n" << screen_dump(*screen);
        // A run that took the wrong number of lines would leave other files than the expected
        // ones, even if it ended with 0.
        EXPECT_THAT(tree_differences(sample::expect_repair(bbs).tree_after, read_tree(bbs.root)), IsEmpty());
        // Only a forced run says which record size it used.
        const bool forced = c.exe_size == 85217;
        EXPECT_EQ(screen->row_text(10),
                  row_text(forced ? "File records read as 146 bytes, as the .DIR files show." : ""))
            << screen_dump(*screen);
        // The extra message of a forced run takes row 10 and moves the cursor down by one, from
        // row 11 to row 12.
        EXPECT_EQ(screen->cursor_row(), forced ? 12 : 11) << screen_dump(*screen);
    }
}

TEST_P(start_up, renegade_dat_found_nowhere_ends_with_255) {
    sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    // RENEGADE.EXE stays in the current directory, so the first search succeeds and only the one
    // for RENEGADE.DAT can fail.
    fs::remove(bbs.path_of(bbs.dat_file));

    const pty_result result =
        run(run_in(bbs.root).path(std::string(host_path) + ":" + elsewhere.string()).renegade(elsewhere.string()));

    expect_failure_screen(*screen_after(result), GetParam().letter, dat_not_located, 13);
    EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe();
}

// The file name is joined to the directory's string as it stands. "D:\BBS\DATA" thus becomes
// "D:\BBS\DATAFBASES.DAT", which does not exist although DATA holds a FBASES.DAT. The run must
// report that joined name and leave the tree alone.
TEST_P(start_up, data_directory_without_trailing_separator_fails_to_open_fbases_dat) {
    struct directory_case {
        const char* name;
        std::string data_folder;
        bool dos_form;  // "D:\BBS\DATA" with drive D mapped to the tree's root
    };
    const directory_case cases[] = {
        {"host path", "DATA", false},
        {"DOS path", "BBS/DATA", true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const directory_case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path root = case_root(i);
        sample::sample_options options = small_bbs();
        options.data_folder = c.data_folder;
        options.data_dir_string = c.dos_form ? std::string("D:\\BBS\\DATA") : (root / "DATA").string();
        const sample::sample_bbs bbs = make_sample(root, options);

        veltrask_request request = run_in(bbs.root).path(host_path);
        // Drive D is mapped properly, so the missing separator is the only reason left for the
        // failure; an unmapped drive would give another reason.
        if (c.dos_form) request.environment("VELTRASK_DRIVE_D=" + bbs.root.string());
        const pty_result result = run(request);

        // After a failed open the cursor is expected right below the two lines, on row 12, with no
        // blank row between as there is after a failed search.
        expect_failure_screen(*screen_after(result), GetParam().letter,
                              {error_opening(bbs.data_dir_string + "FBASES.DAT"), reason::not_found}, 12);
        EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe();
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    }
}

TEST_P(start_up, extended_dat_held_by_another_program_fails_to_open_and_changes_nothing) {
    // A shared lock lets others read, yet it must stop the run just as an exclusive one does.
    const int locks[] = {LOCK_SH, LOCK_EX};
    for (std::size_t i = 0; i < std::size(locks); ++i) {
        SCOPED_TRACE(locks[i] == LOCK_SH ? "shared lock" : "exclusive lock");
        const sample::sample_bbs bbs = make_sample(case_root(i), small_bbs());
        // The holder lives until the end of the loop's body, so the lock is held for the whole run
        // and gone before the next case.
        const lock_holder holder(bbs.path_of(bbs.extended_file), locks[i]);

        const pty_result result = run(run_in(bbs.root).path(host_path));

        expect_failure_screen(*screen_after(result), GetParam().letter,
                              {error_opening(bbs.data_dir_string + "extended.dat"), reason::in_use}, 12);
        EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe();
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    }
}

// Another process holding the board lock's byte of FBASES.DAT, as another
// run does (a write lock for a repair, a read lock for a check): a repair
// is turned away by either, a check only by a write lock.
TEST_P(start_up, a_board_lock_of_another_process_ends_the_run_with_5_and_touches_nothing) {
    struct holder_case {
        bool holder_exclusive;
        bool check;
        int exit_code;
    };
    // Three of the four pairs clash. Only a check beside a read lock goes through, and its 1 is
    // the ordinary result of a check on this board, which needs a repair.
    const holder_case cases[] = {{true, false, 5}, {false, false, 5}, {true, true, 5}, {false, true, 1}};
    // One tree serves all four cases, because none of them may change it; the comparison at the
    // end of each round makes sure of that before the next.
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    for (const holder_case& c : cases) {
        SCOPED_TRACE(std::string(c.holder_exclusive ? "a write lock" : "a read lock") +
                     (c.check ? " beside a check" : " beside a repair"));
        const lock_holder holder(bbs.path_of(bbs.fbases_file), board_byte{c.holder_exclusive});
        veltrask_request request = run_in(bbs.root).path(host_path);
        if (c.check) request.arguments({"--check"});

        const pty_result result = run(request);

        EXPECT_TRUE(result.exited && result.exit_code == c.exit_code) << result.describe();
        // A check that goes through draws no failure screen. For the others, three lines on rows
        // 10 to 12 and a blank row put the cursor on row 14.
        if (c.exit_code == 5) {
            expect_failure_screen(*screen_after(result), GetParam().letter,
                                  {"Another VELTRASK is working on this board:", "\"" + bbs.data_dir_string + "\"",
                                   "Nothing was touched; run VELTRASK again once it has finished."},
                                  14);
        }
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    }
}

// Renegade writes FBASES.DAT: where it is read-only the board is no working
// one, and a repair ends as a failed open does; a check only reads it.
TEST_P(start_up, a_read_only_fbases_dat_fails_to_open_for_a_repair_and_is_checked) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const fs::path fbases = bbs.path_of(bbs.fbases_file);
    // All three write bits go, so it does not matter whether the run opens the file as owner, as
    // group or as another user. Root is not bound by these bits, so the test needs an ordinary
    // user.
    fs::permissions(fbases, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    const pty_result repair = run(run_in(bbs.root).path(host_path));
    // Runs after the repair on the same tree: its exit code 1 also shows that the failed repair
    // left the board in need of one.
    const pty_result check = run(run_in(bbs.root).path(host_path).arguments({"--check"}));

    expect_failure_screen(*screen_after(repair), GetParam().letter,
                          {error_opening(bbs.data_dir_string + "FBASES.DAT"), reason::access_denied}, 12);
    EXPECT_TRUE(repair.exited && repair.exit_code == 5) << repair.describe();
    EXPECT_TRUE(check.exited && check.exit_code == 1) << check.describe();
    fs::permissions(fbases, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
}

// A DOS path on a drive that no VELTRASK_DRIVE_X maps: the reason says
// which variable to set.
TEST_P(start_up, a_data_directory_on_an_unmapped_drive_names_the_variable_to_set) {
    sample::sample_options options = small_bbs();
    options.data_folder = "BBS/DATA";
    // The drive letter is in lower case, while the reason must name the variable with a capital Q.
    // The separator at the end is there, so the drive alone makes the open fail.
    options.data_dir_string = "q:\\BBS\\DATA\\";
    const sample::sample_bbs bbs = make_sample(case_root(0), options);

    // A variable that is set but empty must count as no mapping.
    const pty_result result = run(run_in(bbs.root).path(host_path).environment("VELTRASK_DRIVE_Q="));

    expect_failure_screen(*screen_after(result), GetParam().letter,
                          {error_opening(bbs.data_dir_string + "FBASES.DAT"), reason::drive_unmapped('Q')}, 12);
    EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe();
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
}

TEST_P(start_up, standard_output_receives_none_of_the_screen) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    // The run started elsewhere finds no RENEGADE.EXE and ends with 255; the one in the tree's
    // root repairs the board and ends with 0. Both ways of ending must keep standard output empty.
    for (const fs::path& cwd : {elsewhere, bbs.root}) {  // a failed run and a complete one
        SCOPED_TRACE(cwd.string());
        const fs::path captured = temp.path() / "stdout.txt";

        const pty_result result = run(run_in(cwd).path(host_path).stdout_to(captured));

        EXPECT_THAT(read_bytes(captured), IsEmpty());
        const auto screen = screen_after(result);
        // The banner on the terminal proves that the run did draw its screen, so the empty capture
        // does not come from a run that showed nothing.
        EXPECT_EQ(screen->row_text(0), row_text(banner_text(GetParam().letter))) << screen_dump(*screen);
        EXPECT_TRUE(result.exited && result.exit_code == (cwd == elsewhere ? 255 : 0)) << result.describe();
    }
}

// GoogleTest puts the build's name into the name of each test, so the names must differ from one
// another and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(builds, start_up, ::testing::ValuesIn(veltrask_builds),
                         [](const ::testing::TestParamInfo<veltrask_build>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
