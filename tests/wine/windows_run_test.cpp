// veltrask.exe and veltrask-os2.exe end to end under wine, as the POSIX
// end-to-end tests run the POSIX programs: in an 80 x 25 pseudo-terminal,
// whose screen wine's console draws and libvterm reads back, and with every
// file of the tree compared byte for byte with the generator's expectation.
// A complete repair with areas in their own folders; DOS paths with a drive
// letter, and one on a drive that is not there; a missing .DIR; a file that
// another Windows process holds sharing nothing; the board lock that a POSIX
// process holds; a full disk (a real one, and a file size limit), each
// failure with its reason; an interrupted swap finished by the next run;
// a second repair that replaces nothing and keeps the first one's backups;
// a .DIR that two areas name, repaired once;
// hidden and system files that stay so; the check and its list in both
// forms, with the Windows paths of the files, --help and
// --version, and unknown options refused; the undo of a repair, and one cut
// off that the next run finishes; a run with no console at all, or with its
// standard error redirected, whose record is headed by the start time; and
// NO_COLOR.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/cp437_text.h"
#include "tests/e2e/lock_holder.h"
#include "tests/e2e/record_heading.h"
#include "tests/e2e/repair_checks.h"
#include "tests/e2e/traced_run.h"
#include "tests/e2e/undo_checks.h"
#include "tests/fixture/run_fixture.h"
#include "tests/wine/small_file_system.h"
#include "tests/wine/windows_builds.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const veltrask_build& windows_dos = windows_builds[0];

using run_fixture::small_bbs;

// wine's own attrib program, started as the Windows builds are.
const veltrask_build attrib_program{"attrib", "attrib", ' ', VELTRASK_WINE, wine_environment};

// The attribute letters (A, H, S, R) that attrib shows for a file of the tree.
std::string attribute_letters(const sample::sample_bbs& bbs, const std::string& file) {
    const std::string windows_path = wine_path(bbs.path_of(file));
    const detached_result shown = run_detached(attrib_program, run_in(bbs.root).arguments({windows_path}));
    // "A    H        Z:\...\FILE.DIR": the letters stand before the path.
    std::string letters;
    for (const char c : shown.stdout_bytes.substr(0, shown.stdout_bytes.find(windows_path)))
        if (std::isalpha(static_cast<unsigned char>(c))) letters += c;
    return letters;
}

void set_attribute(const sample::sample_bbs& bbs, const std::string& file, const char* change) {
    const detached_result set =
        run_detached(attrib_program, run_in(bbs.root).arguments({change, wine_path(bbs.path_of(file))}));
    ASSERT_EQ(set.exit_code, 0) << change << " " << file << ": " << set.stdout_bytes << set.stderr_bytes;
}

// The first non-empty area after the first, in FBASES order, so that the
// areas scanned before it have written their .NEW files.
const sample::sample_area& later_area(const sample::sample_bbs& bbs) {
    for (std::size_t i = 1; i < bbs.areas.size(); ++i)
        if (!bbs.bytes_of(bbs.areas[i].dir_file).empty()) return bbs.areas[i];
    throw std::runtime_error("no later area with records");
}

class windows_run : public ::testing::TestWithParam<veltrask_build> {
protected:
    void SetUp() override {
        for (const char* program : {GetParam().program, VELTRASK_HOLD_FILE_EXE})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: scripts/test-windows builds it";
        start_wine_outside_terminals();
    }

    fs::path case_root(std::size_t index) const { return temp.path() / ("bbs" + std::to_string(index)); }

    temp_dir temp;
};

TEST_P(windows_run, repairs_a_board_with_areas_in_their_own_folders_byte_for_byte) {
    sample::sample_options options;
    options.areas = 8;
    options.files = 120;
    options.own_dir_areas = 3;
    options.empty_areas = 1;
    options.orphans = 20;
    options.stale_backups = true;
    options.seed = 14;
    const sample::sample_bbs bbs = make_sample(case_root(0), options);
    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    const pty_result result = run_repair(GetParam(), bbs);

    expect_complete_run(result, bbs, expectation);
    const auto screen = screen_after(result);
    expect_final_screen(*screen, GetParam().letter, bbs, expectation);
    EXPECT_TRUE(screen->cursor_visible()) << "the console's cursor is shown again at the end";
    int own = 0;
    for (const sample::sample_area& area : bbs.areas) {
        if (!area.own_dir || bbs.bytes_of(area.dir_file).empty()) continue;
        ++own;
        EXPECT_EQ(read_bytes(bbs.path_of(area.old_file)), bbs.bytes_of(area.dir_file)) << area.old_file;
    }
    EXPECT_GE(own, 2);
}

// DOS paths in RENEGADE.DAT and FBASES.DAT, through wine's own drive Z:
// (the host's root, in upper case, which Windows finds in any case) and
// through a drive D: that VELTRASK_DRIVE_D maps to the tree's root.
TEST_P(windows_run, dos_paths_with_a_drive_letter_are_repaired_byte_for_byte) {
    struct drive_case {
        const char* name;
        bool mapped;  // D: by VELTRASK_DRIVE_D, else Z: as wine maps it
    };
    const drive_case cases[] = {{"wine's drive Z:", false}, {"D: mapped by VELTRASK_DRIVE_D", true}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const drive_case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path root = case_root(i);
        std::string drive_root = "D:";
        if (!c.mapped) {
            drive_root = wine_path(root);
            for (char& ch : drive_root) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        sample::sample_options options = small_bbs();
        options.data_dir_string = drive_root + "\\DATA\\";
        options.area_dir_prefix = drive_root + "\\AREAS\\";
        const sample::sample_bbs bbs = make_sample(root, options);
        const sample::repair_expectation expectation = sample::expect_repair(bbs);

        veltrask_request request = run_in(bbs.root).path(repair_host_path);
        if (c.mapped) request.environment("VELTRASK_DRIVE_D=" + wine_path(bbs.root));
        const pty_result result = run_veltrask(GetParam(), request);

        expect_complete_run(result, bbs, expectation);
        expect_final_screen(*screen_after(result), GetParam().letter, bbs, expectation);
    }
}

// A new file takes the hidden and system attributes of the file it
// replaces, so a hidden EXTENDED.DAT or .DIR stays hidden, and its backup is
// the old file with its own; a plain .DIR stays plain.
TEST_P(windows_run, a_hidden_or_system_file_stays_so_and_so_does_its_backup) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    const sample::sample_area& hidden = later_area(bbs);
    std::vector<const sample::sample_area*> others;  // with records: a system one, then a plain one
    for (const sample::sample_area& area : bbs.areas)
        if (&area != &hidden && area.records > 0) others.push_back(&area);
    ASSERT_GE(others.size(), 2u);
    const sample::sample_area& system = *others[0];
    const sample::sample_area& plain = *others[1];
    set_attribute(bbs, bbs.extended_file, "+h");
    set_attribute(bbs, hidden.dir_file, "+h");
    set_attribute(bbs, system.dir_file, "+s");
    ASSERT_EQ(attribute_letters(bbs, hidden.dir_file), "AH");

    expect_complete_run(run_repair(GetParam(), bbs), bbs, expectation);

    EXPECT_EQ(attribute_letters(bbs, bbs.extended_file), "AH");
    EXPECT_EQ(attribute_letters(bbs, bbs.extended_old_file), "AH");
    EXPECT_EQ(attribute_letters(bbs, hidden.dir_file), "AH");
    EXPECT_EQ(attribute_letters(bbs, hidden.old_file), "AH");
    EXPECT_EQ(attribute_letters(bbs, system.dir_file), "AS");
    EXPECT_EQ(attribute_letters(bbs, system.old_file), "AS");
    EXPECT_EQ(attribute_letters(bbs, plain.dir_file), "A");
}

TEST_P(windows_run, a_missing_dir_ends_with_5_and_replaces_nothing) {
    sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const sample::sample_area& area = later_area(bbs);
    fs::remove(bbs.path_of(area.dir_file));
    bbs.files.erase(area.dir_file);

    const pty_result result = run_repair(GetParam(), bbs);

    const auto screen = screen_after(result);
    EXPECT_EQ(screen->row_text(3), row_text("Area: " + area.dir_name)) << screen_dump(*screen);
    if (GetParam().letter == 'D')
        expect_messages(*screen, {error_opening(area_path(bbs, area, ".DIR")), reason::missing_dir}, 12);
    EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe() << "\n" << screen_dump(*screen);
    expect_originals_untouched(bbs);
}

// A DOS path on a drive letter that no VELTRASK_DRIVE_X maps and that wine
// does not have: the reason says which variable to set.
TEST_P(windows_run, a_data_directory_on_a_drive_that_is_not_there_names_the_variable_to_set) {
    sample::sample_options options = small_bbs();
    options.data_folder = "BBS/DATA";
    options.data_dir_string = "Q:\\BBS\\DATA\\";
    options.own_dir_areas = 0;
    const sample::sample_bbs bbs = make_sample(case_root(0), options);

    const pty_result result = run_veltrask(GetParam(), run_in(bbs.root).path(repair_host_path));

    const auto screen = screen_after(result);
    if (GetParam().letter == 'D')
        expect_messages(*screen, {error_opening(bbs.data_dir_string + "FBASES.DAT"), reason::drive_unmapped('Q')}, 12);
    EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe() << "\n" << screen_dump(*screen);
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
}

// Windows keeps every program away from a file that another holds sharing
// nothing: EXTENDED.DAT held stops the run before it writes anything, a
// .DIR held stops it at that area, with the files of the areas before it
// written but nothing replaced.
TEST_P(windows_run, a_file_another_windows_process_holds_ends_with_5_and_changes_nothing) {
    {
        SCOPED_TRACE("EXTENDED.DAT held");
        const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
        const windows_file_holder holder(bbs.path_of(bbs.extended_file));

        const pty_result result = run_repair(GetParam(), bbs);

        const auto screen = screen_after(result);
        if (GetParam().letter == 'D')
            expect_messages(*screen, {error_opening(bbs.data_dir_string + "extended.dat"), reason::in_use}, 12);
        EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe() << "\n" << screen_dump(*screen);
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    }
    {
        SCOPED_TRACE("a .DIR held");
        const sample::sample_bbs bbs = make_sample(case_root(1), small_bbs());
        const sample::sample_area& area = later_area(bbs);
        const windows_file_holder holder(bbs.path_of(area.dir_file));

        const pty_result result = run_repair(GetParam(), bbs);

        const auto screen = screen_after(result);
        if (GetParam().letter == 'D')
            expect_messages(*screen, {error_opening(area_path(bbs, area, ".DIR")), reason::in_use}, 12);
        EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe() << "\n" << screen_dump(*screen);
        expect_originals_untouched(bbs);
    }
}

// A POSIX process holding the board lock's byte of FBASES.DAT, as a run of
// the POSIX program does: the Windows program sees the same lock and is
// turned away, a check only by a write lock.
TEST_P(windows_run, a_board_lock_of_a_posix_process_ends_the_run_with_5_and_touches_nothing) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const veltrask_request check = run_in(bbs.root).path(repair_host_path).arguments({"--check"});
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "a write lock" : "a read lock");
        const lock_holder holder(bbs.path_of(bbs.fbases_file), board_byte{exclusive});

        const pty_result repair = run_repair(GetParam(), bbs);
        const pty_result checked = run_veltrask(GetParam(), check);

        const auto screen = screen_after(repair);
        if (GetParam().letter == 'D')
            expect_messages(*screen,
                            {"Another VELTRASK is working on this board:", "\"" + bbs.data_dir_string + "\"",
                             "Nothing was touched; run VELTRASK again once it has finished."},
                            14);
        EXPECT_TRUE(repair.exited && repair.exit_code == 5) << repair.describe() << "\n" << screen_dump(*screen);
        EXPECT_TRUE(checked.exited && checked.exit_code == (exclusive ? 5 : 1)) << checked.describe();
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    }
}

// A real full disk: the board on a small tmpfs with less room left than the
// new files need. Windows reports the disk full; whichever write it stops,
// the run ends with 255 and nothing is replaced. Needs the right to mount.
TEST_P(windows_run, a_disk_that_fills_during_the_scan_replaces_nothing) {
    const small_file_system disk(temp.path() / "disk", 1 << 20);
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    const sample::sample_bbs bbs = make_sample(temp.path() / "disk" / "bbs", small_bbs());
    disk.leave_free("filler", sample::expect_repair(bbs).extended.size() / 2);

    const pty_result result = run_repair(GetParam(), bbs);

    const auto screen = screen_after(result);
    if (GetParam().letter == 'D') {
        const int error = row_containing(*screen, "Error writing \"" + bbs.data_dir_string);
        ASSERT_GE(error, 0) << screen_dump(*screen);
        EXPECT_EQ(screen->row_text(error + 1).rfind("The disk is full: the run needs up to ", 0), 0u)
            << screen_dump(*screen);
        EXPECT_NE(screen->row_text(error + 1).find(" free."), std::string::npos) << screen_dump(*screen);
        EXPECT_EQ(screen->row_text(error + 2), row_text("No file has been replaced.  Aborting...")) << screen_dump(*screen);
    }
    EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << screen_dump(*screen);
    expect_originals_untouched(bbs);
}

// Where a test cannot mount, a file size limit makes the write of
// extended.new fail part-way as a full disk does (wine itself cannot fill a
// disk for one program).
TEST_P(windows_run, a_full_disk_while_extended_new_is_written_replaces_nothing) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    std::size_t largest_dir = 0;
    for (const sample::sample_area& area : bbs.areas)
        largest_dir = std::max(largest_dir, bbs.bytes_of(area.dir_file).size());
    const std::size_t extended_new = sample::expect_repair(bbs).extended.size();
    ASSERT_LT(largest_dir + 1000, extended_new);
    // The limit holds for this run's own processes only: wine's server
    // runs already (start_wine_outside_terminals).
    pty_options options = veltrask_options(GetParam(), run_in(bbs.root).path(repair_host_path));
    options.file_size_limit = (largest_dir + extended_new) / 2;
    const pty_result result = pty_run(options);

    // Wine reports a write past the limit (EFBIG) as ERROR_GEN_FAILURE, a
    // device that failed; Windows itself has no such limit.
    const auto screen = screen_after(result);
    if (GetParam().letter == 'D')
        expect_messages(*screen,
                        {"Error writing \"" + bbs.data_dir_string + "extended.new\".", reason::device_error,
                         "No file has been replaced.  Aborting..."},
                        14);
    EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << screen_dump(*screen);
    expect_originals_untouched(bbs);
}

// The Windows program killed during its swap. Under wine the renames happen
// in wine's server, out of strace's reach; the program's own syncs do not:
// it is killed as it syncs the folder after the first rename that follows
// the journal's commit, that folder's sync picked out by its path (the new
// files are flushed on several threads, which strace counts apart).
strike kill_during_windows_swap(const veltrask_build& build, const sample::sample_bbs& bbs, const fs::path& log) {
    traced_request counting;
    counting.build = &build;
    counting.bbs = &bbs;
    counting.logged = {"fsync"};
    counting.log = log;
    const pristine_copy pristine(bbs, log.parent_path() / "pristine");
    const pty_result whole = run_traced(counting);
    EXPECT_TRUE(whole.exited && whole.exit_code == 0) << "counting run: " << whole.describe();
    pristine.restore();
    const std::vector<std::string> syncs = logged_calls(log, "fsync");
    for (std::size_t i = 0; i + 1 < syncs.size(); ++i) {
        if (syncs[i].find("veltrask.jnl>") == std::string::npos) continue;
        strike after_commit = strike_on_own_path(syncs, static_cast<int>(i) + 2);
        after_commit.action = "signal=SIGKILL";
        return after_commit;
    }
    ADD_FAILURE() << "no sync of the journal among " << syncs.size() << " syncs";
    return strike{"fsync", "signal=SIGKILL", 1};
}

// A swap cut off half-way, with its journal committed, is finished by the
// Windows program's next run, which then leaves exactly the repaired tree;
// the run after it repairs afresh. The swap is cut in the Windows program
// itself, and in the POSIX program on the same board (the journal is the
// same on both).
TEST_P(windows_run, an_interrupted_swap_is_finished_by_the_next_run) {
    ASSERT_EQ(strace_problem(), "");
    const veltrask_build posix_build{"posix", VELTRASK_POSIX_EXE, 'D'};
    for (const bool windows_cut : {true, false}) {
        SCOPED_TRACE(windows_cut ? "the Windows program killed" : "the POSIX program killed");
        const fs::path root = case_root(windows_cut ? 0 : 1);
        const sample::sample_bbs bbs = make_sample(root, small_bbs());
        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        traced_request killed;
        killed.build = windows_cut ? &GetParam() : &posix_build;
        killed.bbs = &bbs;
        killed.strike_at = windows_cut ? kill_during_windows_swap(GetParam(), bbs, temp.path() / "count.log")
                                       : strike{"renameat2", "signal=SIGKILL", 3};
        const pty_result cut = run_traced(killed);
        ASSERT_TRUE(!cut.exited && cut.signal == SIGKILL) << cut.describe();
        ASSERT_TRUE(fs::exists(bbs.path_of(bbs.data_folder + "/veltrask.jnl")));
        EXPECT_EQ(judge_tree(bbs, expectation, {.journal_left = true}).state, tree_state::in_between);

        const pty_result finishing = run_repair(GetParam(), bbs);

        const auto screen = screen_after(finishing);
        EXPECT_TRUE(finishing.exited && finishing.exit_code == 0) << finishing.describe() << "\n" << screen_dump(*screen);
        EXPECT_GE(row_containing(*screen, "An interrupted replacement was completed"), 0) << screen_dump(*screen);
        EXPECT_THAT(tree_differences(expectation.tree_after, read_tree(bbs.root)), IsEmpty());
        expect_record_texts(bbs, expectation, record_texts::after);

        const pty_result again = run_repair(GetParam(), bbs);
        EXPECT_TRUE(again.exited && again.exit_code == 0) << again.describe();
        EXPECT_EQ(row_containing(*screen_after(again), "An interrupted replacement"), -1);
        EXPECT_GE(row_containing(*screen_after(again), nothing_needed_repair_line), 0);
    }
}

// A .DIR that two areas name, the second in another letter case: the
// Windows program knows it as one file (by its volume serial number and
// file index), repairs it once, and the check after it finds nothing to
// change.
TEST_P(windows_run, a_dir_that_two_areas_name_is_repaired_once_and_checks_clean) {
    sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const sample::repair_expectation alone = sample::expect_repair(bbs);
    std::size_t named = 0;
    while (bbs.areas.at(named).own_dir || bbs.areas.at(named).records == 0) ++named;
    std::string lower = bbs.areas[named].dir_name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    add_area_naming(bbs, named, lower);
    sample::file_tree repaired = alone.tree_after;
    repaired[bbs.fbases_file] = bbs.bytes_of(bbs.fbases_file);

    const pty_result repair = run_repair(GetParam(), bbs);
    EXPECT_TRUE(repair.exited && repair.exit_code == 0) << repair.describe() << "\n" << screen_dump(*screen_after(repair));
    EXPECT_THAT(tree_differences(repaired, read_tree(bbs.root)), IsEmpty());

    const pty_result check = run_veltrask(GetParam(), run_in(bbs.root).path(repair_host_path).arguments({"--check"}));
    EXPECT_TRUE(check.exited && check.exit_code == 0) << check.describe() << "\n" << screen_dump(*screen_after(check));
    EXPECT_GE(row_containing(*screen_after(check), "A repair would change nothing."), 0);
}

// A repair of the board its last repair made replaces nothing: the backups
// stay those of the first, and the undo still gives back the board before it.
TEST_P(windows_run, a_second_repair_replaces_nothing_and_the_undo_still_works_after_it) {
    sample::sample_options options = small_bbs();
    options.stale_backups = true;
    const sample::sample_bbs bbs = make_sample(case_root(0), options);
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    const undo_recovery undo(bbs, expectation);
    expect_complete_run(run_repair(GetParam(), bbs), bbs, expectation);

    const pty_result again = run_repair(GetParam(), bbs);
    const auto screen = screen_after(again);
    EXPECT_TRUE(again.exited && again.exit_code == 0) << again.describe() << "\n" << screen_dump(*screen);
    EXPECT_EQ(screen->row_text(10), row_text(nothing_needed_repair_line)) << screen_dump(*screen);
    EXPECT_THAT(tree_differences(expectation.tree_after, read_tree(bbs.root)), IsEmpty());

    const pty_result undone = run_undo(GetParam(), bbs);
    EXPECT_TRUE(undone.exited && undone.exit_code == 0) << undone.describe() << "\n" << screen_dump(*screen_after(undone));
    EXPECT_THAT(tree_differences(undo.undone(), read_tree(bbs.root)), IsEmpty());
}

TEST_P(windows_run, the_check_writes_nothing_and_exits_1_before_a_repair_and_0_after) {
    sample::sample_options options = small_bbs();
    options.bad_index_records = 2;
    const sample::sample_bbs bbs = make_sample(case_root(0), options);
    const veltrask_request check = run_in(bbs.root).path(repair_host_path).arguments({"--check"});

    const pty_result before = run_veltrask(GetParam(), check);
    const auto before_screen = screen_after(before);
    EXPECT_TRUE(before.exited && before.exit_code == 1) << before.describe() << "\n" << screen_dump(*before_screen);
    EXPECT_EQ(before_screen->row_text(0), row_text(banner_text(GetParam().letter)));
    EXPECT_GE(row_containing(*before_screen, "Records whose block lies outside EXTENDED.DAT: 2"), 0)
        << screen_dump(*before_screen);
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());

    const pty_result repair = run_repair(GetParam(), bbs);
    ASSERT_TRUE(repair.exited && repair.exit_code == 0) << repair.describe();
    for (int row : {6, 7, 9}) EXPECT_EQ(before_screen->row_text(row), screen_after(repair)->row_text(row));

    const sample::file_tree repaired = read_tree(bbs.root);
    const pty_result after = run_veltrask(GetParam(), check);
    EXPECT_TRUE(after.exited && after.exit_code == 0) << after.describe();
    EXPECT_GE(row_containing(*screen_after(after), "A repair would change nothing."), 0);
    EXPECT_THAT(tree_differences(repaired, read_tree(bbs.root)), IsEmpty());
}

// A Windows path as the list writes it, in either form: its backslashes
// doubled.
std::string listed_path(const std::string& path) {
    std::string listed;
    for (const char c : path) listed += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return listed;
}

// The list of findings on standard output, its lines ending in LF as in
// every build, after the check's screen; each path the Windows path of the
// file, as the text list and the JSON Lines write it; nothing touched.
TEST_P(windows_run, the_check_lists_its_findings_on_standard_output) {
    sample::sample_options options = small_bbs();
    options.bad_index_records = 2;
    const sample::sample_bbs bbs = make_sample(case_root(0), options);
    const fs::path out = temp.path() / "findings.txt";
    const fs::path json_out = temp.path() / "findings.jsonl";

    const pty_result result =
        run_veltrask(GetParam(), run_in(bbs.root).path(repair_host_path).arguments({"--check", "/LIST"}).stdout_to(out));
    const pty_result json_result = run_veltrask(
        GetParam(), run_in(bbs.root).path(repair_host_path).arguments({"--check", "/List=Json"}).stdout_to(json_out));

    EXPECT_TRUE(result.exited && result.exit_code == 1) << result.describe();
    EXPECT_TRUE(json_result.exited && json_result.exit_code == 1) << json_result.describe();
    const sample::bytes listed = read_bytes(out);
    const std::string text(listed.begin(), listed.end());
    EXPECT_THAT(text, StartsWith("area\tarea_name\tpath\trecord\tfile_name\tfinding\tdetail\n"));
    const sample::bytes json_listed = read_bytes(json_out);
    const std::string json(json_listed.begin(), json_listed.end());
    std::size_t outside = 0;
    for (std::size_t at = 0; (at = text.find("\tblock-outside\t", at)) != std::string::npos; ++at) ++outside;
    EXPECT_EQ(outside, 2u) << text;
    std::size_t json_outside = 0;
    for (std::size_t at = 0; (at = json.find("\"finding\":\"block-outside\"", at)) != std::string::npos; ++at)
        ++json_outside;
    EXPECT_EQ(json_outside, 2u) << json;
    std::size_t paths = 0;
    for (const sample::sample_area& area : bbs.areas) {
        const std::string path = listed_path(wine_path(bbs.path_of(area.dir_file)));
        const bool in_text = text.find("\t" + path + "\t") != std::string::npos;
        EXPECT_EQ(json.find("\"path\":\"" + path + "\",\"record\":") != std::string::npos, in_text) << path;
        if (in_text) ++paths;
    }
    EXPECT_GT(paths, 0u) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(json.find('\r'), std::string::npos) << json;
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
}

// The Windows program undoes its own repair: the tree before the repair
// comes back, with the repaired files as the backups, and a second undo
// touches nothing. An undo that the POSIX program leaves half done (killed
// in the middle of a pair) is finished by the Windows program's next run.
TEST_P(windows_run, undoes_the_last_repair_and_finishes_an_undo_cut_off) {
    ASSERT_EQ(strace_problem(), "");
    sample::sample_options options = small_bbs();
    options.stale_backups = true;
    const sample::sample_bbs bbs = make_sample(case_root(0), options);
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    const undo_recovery undo(bbs, expectation);
    ASSERT_TRUE(run_repair(GetParam(), bbs).exit_code == 0);
    const pristine_copy repaired(bbs, temp.path() / "repaired");

    const pty_result first = run_undo(GetParam(), bbs);
    const auto screen = screen_after(first);
    EXPECT_TRUE(first.exited && first.exit_code == 0) << first.describe() << "\n" << screen_dump(*screen);
    EXPECT_GE(row_containing(*screen, undone_notice), 0) << screen_dump(*screen);
    EXPECT_THAT(tree_differences(undo.undone(), read_tree(bbs.root)), IsEmpty());
    const pty_result second = run_undo(GetParam(), bbs);
    EXPECT_TRUE(second.exited && second.exit_code == 255) << second.describe();
    EXPECT_GE(row_containing(*screen_after(second), nothing_to_undo_line), 0) << screen_dump(*screen_after(second));
    EXPECT_THAT(tree_differences(undo.undone(), read_tree(bbs.root)), IsEmpty());

    repaired.restore();
    traced_request killed;
    const veltrask_build posix_build{"posix", VELTRASK_POSIX_EXE, 'D'};
    killed.build = &posix_build;
    killed.bbs = &bbs;
    killed.arguments = {"--undo"};
    killed.strike_at = strike{"renameat2", "signal=SIGKILL", 6};
    const pty_result cut = run_traced(killed);
    ASSERT_TRUE(!cut.exited && cut.signal == SIGKILL) << cut.describe();
    const pty_result finishing = run_repair(GetParam(), bbs);
    EXPECT_TRUE(finishing.exited && finishing.exit_code == 0) << finishing.describe();
    EXPECT_GE(row_containing(*screen_after(finishing), undo_finished_notice), 0) << screen_dump(*screen_after(finishing));
    EXPECT_THAT(tree_differences(undo.undone(), read_tree(bbs.root)), IsEmpty());
}

// The usage and the version on standard output, in a Windows program's text
// mode (CR LF), and nothing touched.
TEST_P(windows_run, help_and_version_print_on_standard_output_and_touch_nothing) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const fs::path out = temp.path() / "stdout.txt";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"}, {"/?"}, {"--version"}}) {
        SCOPED_TRACE(arguments[0]);
        const pty_result result = run_veltrask(GetParam(), run_in(bbs.root).arguments(arguments).stdout_to(out));

        EXPECT_TRUE(result.exited && result.exit_code == 0) << result.describe();
        const sample::bytes printed = read_bytes(out);
        const std::string text(printed.begin(), printed.end());
        if (arguments[0] == "--version") {
            EXPECT_EQ(text, std::string("VELTRASK v1.00") + GetParam().letter + "\r\n");
        } else {
            EXPECT_THAT(text, StartsWith("VELTRASK repairs the extended file descriptions of a Renegade BBS.\r\n"));
            EXPECT_THAT(text, HasSubstr("Usage: veltrask [--check | --undo] [//F]\r\n"));
        }
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    }
}

// An unknown option, or an option's name without its prefix, ends the run
// before anything is read: its line and the usage on standard error (CR LF),
// exit 255, nothing touched. A word that names no option leaves the check to
// run (exit 1: it found something to repair).
TEST_P(windows_run, unknown_options_are_refused_with_the_usage_and_touch_nothing) {
    struct ending_case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string refusal;  // the line before the usage; none for a run
    };
    const ending_case cases[] = {
        {{"--dry-run"}, 255, "Unknown argument: --dry-run"},
        {{"--check", "/H"}, 255, "Unknown argument: /H"},
        {{"/?", "-"}, 255, "Unknown argument: -"},
        {{"UNDO"}, 255, "Unknown argument: UNDO (did you mean --undo?)"},
        {{"--check", "NODE1"}, 1, ""},
    };
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    for (const ending_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const detached_result result =
            run_detached(GetParam(), run_in(bbs.root).path(repair_host_path).arguments(c.arguments));

        EXPECT_EQ(result.exit_code, c.exit_code) << result.stderr_bytes;
        if (!c.refusal.empty()) {
            EXPECT_THAT(result.stderr_bytes,
                        StartsWith(c.refusal + "\r\n" +
                                   "VELTRASK repairs the extended file descriptions of a Renegade BBS.\r\n"));
            EXPECT_THAT(result.stderr_bytes, EndsWith("  255  any other failure\r\n"));
            EXPECT_EQ(result.stdout_bytes, "");
        }
        EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    }
}

// No terminal, so wine gives the program no console: the repair completes
// and its final screen is the plain-text record on standard error.
TEST_P(windows_run, without_a_console_the_final_screen_goes_to_standard_error_as_text) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    const std::time_t before = std::time(nullptr);
    const detached_result result = run_detached(GetParam(), run_in(bbs.root).path(repair_host_path));
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(result.exit_code, 0) << result.stderr_bytes;
    EXPECT_THAT(tree_differences(expectation.tree_after, read_tree(bbs.root)), IsEmpty());
    EXPECT_EQ(result.stdout_bytes, "");
    // The heading: the start in the local time that wine gives the program.
    const std::string heading = result.stderr_bytes.substr(0, result.stderr_bytes.find("\r\n"));
    const std::time_t start = record_heading_moment(heading, GetParam().letter);
    EXPECT_GE(start, before) << heading;
    EXPECT_LE(start, after) << heading;
    std::string banner;
    for (const char byte : banner_text(GetParam().letter))
        console::append_cp437(banner, static_cast<std::uint8_t>(byte), true);
    EXPECT_THAT(result.stderr_bytes, StartsWith(heading + "\r\n" + banner + "\r\n"));
    EXPECT_THAT(result.stderr_bytes, HasSubstr("\r\nCopyright (c) 2026 the VELTRASK developers.  MIT licence.\r\n"));
    char processed[64];
    std::snprintf(processed, sizeof processed, "Files processed: %7li\r\n", static_cast<long>(expectation.files_processed));
    EXPECT_THAT(result.stderr_bytes, HasSubstr(processed));
}

// A console, but standard error redirected, as a scheduled task's log: the
// screen is drawn on the console, and the record goes to standard error too,
// since a console that Windows gives a scheduled task is one nobody sees.
TEST_P(windows_run, with_standard_error_redirected_the_record_goes_there_as_well) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    pty_options options = veltrask_options(GetParam(), run_in(bbs.root).path(repair_host_path));
    options.stderr_route = output_route::pipe;

    const pty_result result = pty_run(options);

    expect_complete_run(result, bbs, expectation);
    expect_final_screen(*screen_after(result), GetParam().letter, bbs, expectation);
    EXPECT_NE(record_heading_moment(result.stderr_bytes.substr(0, result.stderr_bytes.find("\r\n")), GetParam().letter),
              -1)
        << result.stderr_bytes;
    EXPECT_THAT(result.stderr_bytes, HasSubstr("Files processed:"));
    EXPECT_THAT(result.stderr_bytes, HasSubstr("\r\n"));
}

// NO_COLOR: the same screen on the console, every cell in the console's own
// colours (wine's console starts in light grey on black).
TEST_P(windows_run, no_colour_draws_the_console_in_its_own_colours) {
    const sample::sample_bbs bbs = make_sample(case_root(0), small_bbs());
    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    const pty_result result =
        run_veltrask(GetParam(), run_in(bbs.root).path(repair_host_path).environment("NO_COLOR=1"));

    expect_complete_run(result, bbs, expectation);
    const auto screen = screen_after(result);
    EXPECT_EQ(screen->row_text(0), row_text(banner_text(GetParam().letter))) << screen_dump(*screen);
    EXPECT_THAT(screen->row_text(6), StartsWith("Files processed:")) << screen_dump(*screen);
    for (int row = 0; row < screen_rows; ++row)
        EXPECT_EQ(screen->row_attributes(row), row_attributes(screen_columns, 0x07)) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(builds, windows_run, ::testing::ValuesIn(windows_builds),
                         [](const ::testing::TestParamInfo<veltrask_build>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
