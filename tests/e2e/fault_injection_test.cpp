// Failing system calls over a whole run, end to end, on a small BBS (8
// areas, two in their own folders, an empty one, backups of an earlier run):
// a full disk at each write, a failing sync, read, rename or delete at each
// call of its kind, a failing read of a live file's ACL at each, failing
// opens and closes at a spread of theirs, and a file held by another program
// at each open. strace makes the chosen call fail (it is not made).
//
// Each run must end with a message saying what failed, with the errno's
// reason below every "Error opening", "Error reading" and "Error writing"
// line, and a non-zero exit code, and leave the BBS as it was, with nothing of its own left behind (no
// extended.new, .NEW file or journal draft), or completely repaired, never
// in between; the next run then repairs it. A run whose undo of the swap
// fails too is the one exception: it leaves its journal and the new files
// the journal names, and the next run finishes the swap.
//
// Undos of the repaired BBS meet the same failures: each ends with a message
// and a non-zero exit code, and leaves the BBS repaired (nothing of its own
// left behind), or undone, or, where putting the swaps back failed too, with
// its journal; the next runs bring it to exactly the undone tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/lock_holder.h"
#include "tests/e2e/repair_checks.h"
#include "tests/e2e/traced_run.h"
#include "tests/e2e/undo_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

const veltrask_build& dos_build = veltrask_builds[0];

const char finished_notice[] = "An interrupted replacement was completed; its backups were kept.";

sample::sample_options fault_bbs() {
    sample::sample_options options;
    options.areas = 8;  // the journal outgrows one 4 KiB read, so it is read again during the swap
    options.files = 60;
    options.own_dir_areas = 2;
    options.empty_areas = 1;
    options.orphans = 8;
    options.stale_backups = true;
    options.seed = 5;
    return options;
}

// The messages a failure of each kind may end with; the screen must show
// one of them from row 11 on.
const std::vector<std::string> write_messages = {"Error writing", "The files were replaced, but",
                                                 "could not be deleted"};
const std::vector<std::string> any_failure_messages = {
    "Error opening", "Error reading", "Error writing", "Unable to rename", "Cannot delete the old backup",
    "Missing:", "The files were replaced, but", "could not be deleted"};
// An undo's too: its own rename failure, and its data directory's lock, the
// first file it opens.
const std::vector<std::string> any_undo_failure_messages = {
    "Error opening", "Error reading", "Error writing", "Unable to swap", "This board cannot be locked",
    "The files were replaced, but", "could not be deleted"};

struct fault_case {
    const char* name;
    std::string syscall;
    std::string error;                    // the errno strace makes the call fail with
    const char* reason;                   // its words, below an "Error opening", "Error reading" or "Error writing"
    std::vector<std::string> messages;    // one of them is shown
    std::vector<int> exit_codes = {255};  // one of them ends the run
    std::vector<std::string> more_injects = {};
    int calls_failing = 1;  // from each position on, this many calls of the kind fail
    // Some calls of the kind the run can do without, and then completes as
    // usual: a directory listing that only spares it name lookups, the
    // file-system watch that spares it a sync per file, the close of a file
    // it only read, a read of its committed journal (read once more through
    // a fresh open, since the swap can neither go on nor be put back
    // without it).
    bool may_be_done_without = false;
    int wanted = 0;  // positions spread over the calls; 0: every call
    bool undo = false;  // the failing run is an undo of the repaired BBS
};

std::ostream& operator<<(std::ostream& out, const fault_case& c) { return out << c.name; }

const fault_case fault_cases[] = {
    {"full_disk_at_each_write", "write", "ENOSPC", reason::disk_full, {"Error writing"}},
    {"failing_sync_at_each_fsync", "fsync", "EIO", reason::device_error, write_messages},
    {"failing_file_system_sync", "syncfs", "EIO", reason::device_error, write_messages},
    {"failing_writeback_at_each_start", "sync_file_range", "EIO", reason::device_error, write_messages},
    {"failing_close_at_closes", "close", "EIO", reason::device_error, any_failure_messages, {5, 255}, {}, 1, true, 16},
    {"read_error_at_each_read", "read", "EIO", reason::device_error, {"Error reading"}, {255}, {}, 1, true},
    // EXTENDED.DAT is mapped; unmapped, its blocks are read through the stream.
    {"read_error_at_reads_with_extended_dat_unmapped", "read", "EIO", reason::device_error, {"Error reading"}, {255},
     {"mmap:error=ENODEV"}, 1, true, 20},
    {"failing_open_at_opens", "openat", "EACCES", reason::access_denied, any_failure_messages, {5, 255}, {}, 1, true, 16},
    {"failing_rename_at_each_rename", "renameat2", "EIO", reason::device_error, {"Unable to rename", "Error writing"}},
    // The rename fails and so does the next one, the first of its undo.
    {"failing_rename_and_undo_at_each_rename", "renameat2", "EIO", reason::device_error, {"Unable to rename", "Error writing"}, {255},
     {}, 2},
    {"failing_delete_at_each_unlink", "unlink", "EIO", reason::device_error, {"Cannot delete the old backup", "could not be deleted"}},
    // The live file's ACL, read for its new file as that file is made.
    {"failing_acl_read_at_each_fgetxattr", "fgetxattr", "EIO", reason::device_error, {"Error writing"}},
    // Undos.
    {"undo_full_disk_at_each_write", "write", "ENOSPC", reason::disk_full, {"Error writing"}, {255}, {}, 1, false, 0,
     true},
    {"undo_failing_sync_at_each_fsync", "fsync", "EIO", reason::device_error, write_messages, {255}, {}, 1, false, 0,
     true},
    {"undo_read_error_at_reads", "read", "EIO", reason::device_error, {"Error reading"}, {255}, {}, 1, true, 24, true},
    {"undo_failing_open_at_opens", "openat", "EACCES", reason::access_denied, any_undo_failure_messages, {5, 255}, {},
     1, true, 24, true},
    {"undo_failing_rename_at_each_rename", "renameat2", "EIO", reason::device_error, {"Unable to swap", "Error writing"},
     {255}, {}, 1, false, 0, true},
    // The rename fails and so does the next one, the first of its putting back.
    {"undo_failing_rename_and_put_back_at_each_rename", "renameat2", "EIO", reason::device_error,
     {"Unable to swap", "Error writing"}, {255}, {}, 2, false, 0, true},
    {"undo_failing_delete_at_each_unlink", "unlink", "EIO", reason::device_error, {"could not be deleted"}, {255}, {},
     1, false, 0, true},
};

// One sample BBS, its pristine copy and what a repair must make of it; or,
// for undos, the BBS once repaired, its copy and what an undo must make of it.
class fault_fixture {
public:
    explicit fault_fixture(bool undo = false)
        : bbs_(make_sample(temp_.path() / "bbs", fault_bbs())), expectation_(sample::expect_repair(bbs_)) {
        if (undo) {
            repair_before_undo(bbs_);
            arguments_ = {"--undo"};
        }
        pristine_.emplace(bbs_, temp_.path() / "pristine");
    }

    sample::sample_bbs& bbs() { return bbs_; }
    const sample::repair_expectation& expectation() const { return expectation_; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    fs::path log_path() const { return temp_.path() / "count.log"; }
    bool journal_there() const { return fs::exists(bbs_.path_of(bbs_.data_folder + "/veltrask.jnl")); }
    void restore() const { pristine_->restore(); }

    // The calls of `syscall` on the BBS's files in a whole run from the
    // pristine tree, which is then put back.
    std::vector<std::string> count_calls(const std::string& syscall, const std::vector<std::string>& more_injects) {
        restore();
        traced_request request;
        request.build = &dos_build;
        request.bbs = &bbs_;
        request.logged = {syscall};
        request.log = log_path();
        request.more_injects = more_injects;
        request.arguments = arguments_;
        const pty_result result = run_traced(request);
        EXPECT_TRUE(result.exited && result.exit_code == 0) << "counting run: " << result.describe();
        restore();
        return logged_calls(log_path(), syscall);
    }

    // The tree after a failed run: as it was, or repaired (its journal
    // perhaps still there), or, where `undo_failed`, left with its journal.
    // The backups of the earlier run may be gone: a run deletes them just
    // before it commits its swap, and a failure after that leaves them
    // deleted. Then the next run must leave the repaired tree, replacing
    // nothing where it finds it so.
    // Files that another program made (`foreign`) stay where they are.
    void expect_safe_and_recoverable(bool undo_failed, const std::vector<std::string>& foreign = {}) const {
        const tree_verdict verdict = judge_tree(
            bbs_, expectation_, {.stale_backups_gone = true, .journal_left = true, .foreign_files = foreign});
        const bool journal = journal_there();
        if (!(undo_failed && journal)) {
            EXPECT_NE(verdict.state, tree_state::in_between) << verdict.describe();
        }
        if (verdict.state == tree_state::untouched) expect_record_texts(bbs_, expectation_, record_texts::before);

        const pty_result next = run_repair(dos_build, bbs_);
        ASSERT_TRUE(next.exited && next.exit_code == 0)
            << "the next run: " << next.describe() << "\n" << screen_dump(*screen_after(next));
        EXPECT_EQ(row_containing(*screen_after(next), finished_notice) >= 0, journal);
        // A repaired board is left so, with its backups: the next run replaces nothing.
        EXPECT_EQ(row_containing(*screen_after(next), nothing_needed_repair_line) >= 0,
                  verdict.state == tree_state::repaired && !journal);
        EXPECT_THAT(tree_differences(expectation_.tree_after, read_tree(bbs_.root)), IsEmpty());
        expect_record_texts(bbs_, expectation_, record_texts::after);
    }

    // The tree after a failed undo, and the runs that bring it to the undone one.
    void expect_undo_safe_and_recoverable() const { undo_.recover(dos_build, undo_.expect_safe_after_stop()); }

private:
    temp_dir temp_;
    sample::sample_bbs bbs_;
    sample::repair_expectation expectation_;
    std::optional<pristine_copy> pristine_;
    undo_recovery undo_{bbs_, expectation_};
    std::vector<std::string> arguments_;  // of the runs that fail
};

// Rows 11 to 25 of the screen, for the message checks.
std::string message_rows(const vterm_screen& screen) {
    std::string text;
    for (int row = 10; row < screen_rows; ++row) text += screen.row_text(row) + "\n";
    return text;
}

bool shows_one_of(const vterm_screen& screen, const std::vector<std::string>& messages) {
    const std::string rows = message_rows(screen);
    for (const std::string& message : messages)
        if (rows.find(message) != std::string::npos) return true;
    return false;
}

// Below every "Error opening", "Error reading" and "Error writing" line
// stands `reason`; true when there is at least one such line.
bool expect_reason_below_errors(const vterm_screen& screen, const std::string& reason) {
    bool any = false;
    for (int row = 10; row + 1 < screen_rows; ++row) {
        const std::string text = screen.row_text(row);
        for (const char* start : {"Error opening \"", "Error reading \"", "Error writing \""}) {
            if (text.rfind(start, 0) != 0) continue;
            any = true;
            // A full disk's words go on with the sizes of that run; a file
            // refused where it is not there yet names its folder instead.
            const std::string below = screen.row_text(row + 1);
            if (reason == reason::access_denied && below.find("older") != std::string::npos) {
                EXPECT_THAT(below, ::testing::ContainsRegex("^(The folder \".*\"|Its folder) cannot be written: "
                                                            "access is denied\\. *$"));
            } else if (reason == reason::disk_full) {
                EXPECT_EQ(screen.row_text(row + 1).rfind(reason, 0), 0u) << "below row " << row << "\n" << screen_dump(screen);
            } else {
                EXPECT_EQ(screen.row_text(row + 1), row_text(reason)) << "below row " << row << "\n" << screen_dump(screen);
            }
        }
    }
    return any;
}

int failure_count() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

void report_fault_cases(const std::string& what, int cases) {
    ::testing::Test::RecordProperty("fault_cases", cases);
    std::cerr << "[ faults   ] " << cases << " fault cases: " << what << "\n";
}

class failing_call : public ::testing::TestWithParam<fault_case> {};

TEST_P(failing_call, ends_with_a_message_and_leaves_the_bbs_whole) {
    const fault_case& c = GetParam();
    ASSERT_EQ(strace_problem(), "");
    fault_fixture fixture(c.undo);
    const std::vector<std::string> calls = fixture.count_calls(c.syscall, c.more_injects);
    if (calls.empty()) GTEST_SKIP() << "a run makes no " << c.syscall << " call on the BBS's files";

    int cases = 0;
    int failed_cases = 0;
    int done_without = 0;  // failures the run did without
    for (const int call : spread(static_cast<int>(calls.size()), c.wanted)) {
        strike fault{c.syscall, "error=" + c.error, call};
        if (c.calls_failing > 1) fault.last = call + c.calls_failing - 1;
        SCOPED_TRACE(fault.describe() + ": " + calls[static_cast<std::size_t>(call - 1)].substr(0, 160));
        const int failures_before = failure_count();
        fixture.restore();
        traced_request request;
        request.build = &dos_build;
        request.bbs = &fixture.bbs();
        request.strike_at = fault;
        request.more_injects = c.more_injects;
        request.arguments = fixture.arguments();
        const pty_result result = run_traced(request);
        ++cases;

        const auto screen = screen_after(result);
        if (c.may_be_done_without && result.exited && result.exit_code == 0) {
            ++done_without;
            if (c.undo) {
                fixture.expect_undo_safe_and_recoverable();
            } else {
                expect_complete_run(result, fixture.bbs(), fixture.expectation());
            }
            if (failure_count() > failures_before && ++failed_cases == 3) break;
            continue;
        }
        EXPECT_TRUE(result.exited && std::count(c.exit_codes.begin(), c.exit_codes.end(), result.exit_code) == 1)
            << result.describe() << "\n" << screen_dump(*screen);
        EXPECT_TRUE(shows_one_of(*screen, c.messages)) << screen_dump(*screen);
        expect_reason_below_errors(*screen, c.reason);
        const bool undo_failed = row_containing(*screen, "Could not put back") >= 0;
        EXPECT_TRUE(!undo_failed || c.calls_failing > 1) << screen_dump(*screen);
        if (c.undo) {
            // One that says it replaced nothing left the BBS repaired.
            if (row_containing(*screen, "No file has been replaced") >= 0) {
                EXPECT_FALSE(fixture.journal_there()) << screen_dump(*screen);
            }
            fixture.expect_undo_safe_and_recoverable();
            if (failure_count() > failures_before && ++failed_cases == 3) break;
            continue;
        }
        // A run that says it replaced nothing must have left everything as it was.
        if (row_containing(*screen, "No file has been replaced") >= 0) {
            EXPECT_EQ(judge_tree(fixture.bbs(), fixture.expectation(), {.stale_backups_gone = true}).state,
                      tree_state::untouched)
                << "the run says it replaced nothing\n" << screen_dump(*screen);
        }
        fixture.expect_safe_and_recoverable(undo_failed);
        // A few failing positions are enough to read.
        if (failure_count() > failures_before && ++failed_cases == 3) break;
    }
    std::string what = std::string(c.name) + " (" + std::to_string(calls.size()) + " calls";
    if (done_without > 0) what += ", " + std::to_string(done_without) + " of them done without";
    report_fault_cases(what + ")", cases);
}

INSTANTIATE_TEST_SUITE_P(faults, failing_call, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<fault_case>& info) { return info.param.name; });

// Without a mapping of EXTENDED.DAT the run reads its blocks through the
// stream and completes as usual.
TEST(faults_without_a_mapping, the_repair_completes_reading_extended_dat_through_its_stream) {
    ASSERT_EQ(strace_problem(), "");
    fault_fixture fixture;
    traced_request request;
    request.build = &dos_build;
    request.bbs = &fixture.bbs();
    request.logged = {"mmap"};
    request.log = fixture.log_path();
    request.more_injects = {"mmap:error=ENODEV"};
    const pty_result result = run_traced(request);
    EXPECT_EQ(logged_calls(fixture.log_path(), "mmap").size(), 1u) << "EXTENDED.DAT is mapped once";
    expect_complete_run(result, fixture.bbs(), fixture.expectation());
}

// Another program holds a file that the run opens, with an exclusive lock,
// or with a shared one where the run wants the file to itself. Files that a
// run writes afresh (extended.new, .NEW files, the journal's draft) are made
// first, as an earlier run leaves them.
TEST(faults_held_files, a_file_held_by_another_program_ends_the_run_before_anything_is_replaced) {
    fault_fixture fixture;
    sample::sample_bbs& bbs = fixture.bbs();
    struct held_file {
        std::string relative;     // in the tree
        std::string shown;        // the path as the run names it
        bool exclusive_use;       // the run opens it for itself alone (a shared lock keeps it out too)
        bool backup = false;      // a backup of the earlier run, which the run deletes
    };
    std::vector<held_file> held = {
        {bbs.exe_file, "RENEGADE.EXE", false},
        {bbs.dat_file, "RENEGADE.DAT", false},
        {bbs.fbases_file, bbs.data_dir_string + "FBASES.DAT", false},
        {bbs.extended_file, bbs.data_dir_string + "extended.dat", true},
        {bbs.extended_new_file, bbs.data_dir_string + "extended.new", true},
        {bbs.data_folder + "/veltrask.jnd", bbs.data_dir_string + "veltrask.jnd", true},
        {bbs.extended_old_file, bbs.data_dir_string + "extended.old", true, true},
    };
    for (const sample::sample_area& area : bbs.areas) {
        held.push_back({area.dir_file, area_path(bbs, area, ".DIR"), true});
        if (area.records == 0) continue;
        const std::string stem = area.dir_file.substr(0, area.dir_file.size() - 4);
        held.push_back({stem + ".NEW", area_path(bbs, area, ".NEW"), true});
        if (bbs.files.count(area.old_file) != 0) held.push_back({area.old_file, area_path(bbs, area, ".OLD"), true, true});
    }

    int cases = 0;
    for (const held_file& file : held) {
        for (const int operation : {LOCK_EX, LOCK_SH}) {
            if (operation == LOCK_SH && !file.exclusive_use) continue;
            SCOPED_TRACE(file.relative + (operation == LOCK_EX ? " held exclusively" : " held shared"));
            fixture.restore();
            // What a killed run leaves: the run writes these afresh. Held by
            // another program, such a file is not the run's, and stays.
            std::vector<std::string> foreign;
            if (!fs::exists(bbs.path_of(file.relative))) {
                write_bytes(bbs.path_of(file.relative), {'o', 'l', 'd'});
                foreign.push_back(file.relative);
            }
            pty_result result;
            {
                const lock_holder holder(bbs.path_of(file.relative), operation);
                result = run_repair(dos_build, bbs);
            }
            ++cases;
            const auto screen = screen_after(result);
            // As the screen shows it: cut at the 79 characters of a message.
            const std::string message =
                (file.backup ? "Cannot delete the old backup \"" + file.shown + "\"" : error_opening(file.shown))
                    .substr(0, 79);
            EXPECT_NE(row_containing(*screen, message), -1) << screen_dump(*screen);
            if (!file.backup) {
                EXPECT_TRUE(expect_reason_below_errors(*screen, reason::in_use));
            }
            EXPECT_TRUE(result.exited && result.exit_code == (file.backup ? 255 : 5)) << result.describe();
            EXPECT_EQ(judge_tree(bbs, fixture.expectation(), {.stale_backups_gone = true, .foreign_files = foreign}).state,
                      tree_state::untouched)
                << "nothing of the run's own may stay";
            fixture.expect_safe_and_recoverable(false, foreign);
        }
    }
    report_fault_cases("files held by another program", cases);
}

}  // namespace
}  // namespace e2e
