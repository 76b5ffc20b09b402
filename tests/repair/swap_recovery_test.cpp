// Finishing the swap of an interrupted run, in this process, on journals
// that real runs left: each run is forked and killed (SIGKILL) as it enters
// a chosen rename, or the journal's deletion, through the file services'
// system-call table. The finishing run must bring every pair forward to
// done, whatever state each one is in; and it must refuse, touching nothing,
// a journal that is damaged or that names a pair in no state a swap passes
// through.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/display.h"
#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/board/board_lock.h"
#include "repair/io/files_made.h"
#include "repair/run/run_driver.h"
#include "repair/journal/swap_journal.h"
#include "screen/screen.h"
#include "tools/file_tree.h"
#include "tools/renegade_layout.h"
#include "tools/sample_bbs.h"

namespace {

namespace fs = std::filesystem;
using platform::posix::call;

constexpr char journal_file[] = "DATA/veltrask.jnl";
const std::string journal_shown = "The swap journal \"DATA/veltrask.jnl\"";
constexpr char finished_notice[] = "An interrupted replacement was completed; its backups were kept.";

struct program_ended {
    int exit_code;
};

// As the program's end does once its streams are closed: the files of a run
// that ended before its swap go, then the board's lock.
[[noreturn]] void throw_program_ended(int exit_code) {
    repair::remove_files_made();
    repair::unlock_board();
    throw program_ended{exit_code};
}

// The call of a kind at which a forked run is killed, counted from 1.
int kill_at_rename = 0;
int renames_seen = 0;
bool kill_at_journal_deletion = false;

int rename_or_die(const char* from, const char* to, unsigned flags) {
    if (++renames_seen == kill_at_rename) raise(SIGKILL);
    return platform::posix::real_rename(from, to, flags);
}

int unlink_or_die(const char* path) {
    if (kill_at_journal_deletion && fs::path(path).filename() == "veltrask.jnl") raise(SIGKILL);
    return ::unlink(path);
}

// The journal's descriptor as the layer opened it, and its reads, for a
// stand-in that fails one of them.
int journal_fd = -1;
int journal_reads = 0;
int failing_journal_read = 0;

// Only the first open counts: the journal's deletion opens it again.
int open_noting_the_journal(const char* path, int flags, mode_t mode) {
    const int fd = platform::posix::real_open(path, flags, mode);
    if (journal_fd < 0 && fs::path(path).filename() == "veltrask.jnl") {
        journal_fd = fd;
        journal_reads = 0;
    }
    return fd;
}

ssize_t read_failing_the_journal(int fd, void* buffer, std::size_t size) {
    if (fd == journal_fd && ++journal_reads == failing_journal_read) {
        errno = EIO;
        return -1;
    }
    return platform::posix::real_read(fd, buffer, size);
}

std::string differences(const sample::file_tree& expected, const sample::file_tree& actual) {
    std::string text;
    for (const std::string& line : sample::tree_differences(expected, actual)) text += line + "\n";
    return text;
}

class SwapRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("veltrask-recovery-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        copy_ = root_.string() + "-copy";
        previous_directory_ = fs::current_path();
        console::display_open_detached(80, 25);
        platform::testing::set_end_handler(throw_program_ended);

        sample::sample_options options;
        options.out = root_;
        options.areas = 8;  // the journal outgrows one 4 KiB read
        options.files = 60;
        options.own_dir_areas = 2;
        options.empty_areas = 1;
        options.orphans = 8;
        options.stale_backups = true;
        options.seed = 7;
        options.data_dir_string = "DATA/";  // relative to the tree's root, where the runs start
        options.area_dir_prefix = "AREAS/";
        bbs_ = sample::generate(options);
        expectation_ = sample::expect_repair(bbs_);
        for (const sample::sample_area& area : bbs_.areas)
            if (area.records > 0) swapped_.push_back(&area);
    }

    void TearDown() override {
        // A run that reached the swap holds interrupts; this process goes on.
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        platform::posix::reset_for_tests();
        fs::current_path(previous_directory_);
        fs::remove_all(root_);
        fs::remove_all(copy_);
    }

    // Keeps the tree as it stands, for put_back.
    void keep_copy() const {
        fs::remove_all(copy_);
        fs::copy(root_, copy_, fs::copy_options::recursive);
    }
    void put_back() const {
        fs::remove_all(root_);
        fs::copy(copy_, root_, fs::copy_options::recursive);
    }

    // Runs a repair (or a run with `argument`) in a child process that is
    // killed as it enters rename number `rename` (0: none), or the journal's
    // deletion.
    void run_killed(int rename, bool at_journal_deletion = false, const char* argument = nullptr) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kill_at_rename = rename;
            renames_seen = 0;
            kill_at_journal_deletion = at_journal_deletion;
            _exit(100 + run_here(
                            [] {
                                platform::posix::syscalls().rename = rename_or_die;
                                platform::posix::syscalls().unlink = unlink_or_die;
                            },
                            argument));  // a run that was not killed
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the run was not killed: " << (WIFEXITED(status) ? WEXITSTATUS(status) - 100 : -1);
        ASSERT_TRUE(fs::exists(root_ / journal_file)) << "the killed run left no journal";
    }

    // Runs VELTRASK in this process, in the tree's root, with the real
    // system calls but for those that `stand_ins` puts in, and `argument`
    // when one is given; its exit code.
    int run_here(const std::function<void()>& stand_ins = {}, const char* argument = nullptr) {
        platform::posix::reset_for_tests();
        if (stand_ins) stand_ins();
        screen::reset_message_row();
        fs::current_path(root_);
        char program[] = "veltrask";
        std::string given = argument != nullptr ? argument : "";
        char* argv[] = {program, given.data(), nullptr};
        int code = -1;  // stays: a run never returns
        try {
            repair::run(repair::parse_command_line(argument != nullptr ? 2 : 1, argv));
        } catch (const program_ended& ended) {
            code = ended.exit_code;
        }
        fs::current_path(previous_directory_);
        platform::posix::reset_for_tests();
        return code;
    }

    // The same, with the journal's read number `failing` failing (0: none).
    int run_here_failing_journal_read(int failing) {
        journal_fd = -1;
        failing_journal_read = failing;
        return run_here([] {
            platform::posix::syscalls().open = open_noting_the_journal;
            platform::posix::syscalls().read = read_failing_the_journal;
        });
    }

    // The renames a whole swap makes: the journal's commit, then two a pair
    // (EXTENDED.DAT's first).
    int swap_renames() const { return 1 + 2 * (1 + static_cast<int>(swapped_.size())); }

    std::string screen_text() const {
        std::string text;
        for (int row = 0; row < 25; ++row) text += console::display_grid().row_text(row) + "\n";
        return text;
    }
    bool screen_shows(const std::string& text) const { return screen_text().find(text) != std::string::npos; }

    bool exists(const std::string& relative) const { return fs::exists(root_ / relative); }
    std::string new_file_of(const sample::sample_area& area) const {
        return area.dir_file.substr(0, area.dir_file.size() - 4) + ".NEW";
    }

    // The finishing run completes the swap: exit 0, its notice, and exactly
    // the tree a complete repair leaves.
    void expect_finished_by_the_next_run() {
        EXPECT_EQ(run_here(), 0) << screen_text();
        EXPECT_TRUE(screen_shows(finished_notice)) << screen_text();
        EXPECT_EQ(differences(expectation_.tree_after, sample::read_tree(root_)), "");
    }

    // A refused journal: exit 255, the journal named, every file as it was.
    void expect_refused(const std::string& reason) {
        const sample::file_tree before = sample::read_tree(root_);
        EXPECT_EQ(run_here(), 255) << screen_text();
        EXPECT_TRUE(screen_shows(journal_shown + " " + reason)) << screen_text();
        EXPECT_TRUE(screen_shows("No file has been touched.  Aborting...")) << screen_text();
        EXPECT_EQ(differences(before, sample::read_tree(root_)), "");
    }

    // From the kept copy, a change that leaves a pair in no state its swap
    // passes through: the finishing is refused, naming the pair's live file.
    void expect_refused_after(const char* name, const std::string& live_shown, const std::function<void()>& change) {
        SCOPED_TRACE(name);
        put_back();
        change();
        expect_refused("was left as it is.");
        EXPECT_TRUE(screen_shows("Cannot finish the swap of \"" + live_shown + "\"")) << screen_text();
    }

    fs::path root_;
    fs::path copy_;
    fs::path previous_directory_;
    sample::sample_bbs bbs_;
    sample::repair_expectation expectation_;
    std::vector<const sample::sample_area*> swapped_;  // the areas with a pair, in swap order
};

// Each pair in the journal is not begun (live and new there), half done
// (backup and new there) or done (backup and live there); journals holding
// each mix that a killed swap leaves are finished forward.
TEST_F(SwapRecovery, EveryPairIsFinishedWhateverItsState) {
    const sample::sample_area& first = *swapped_.front();
    const sample::sample_area& last = *swapped_.back();
    struct state_case {
        const char* name;
        int rename;                   // the rename the first run is killed at
        bool at_journal_deletion;
        std::vector<std::string> present, absent;  // what the killed run must have left
    };
    const std::vector<state_case> cases = {
        {"no pair begun", 2, false,
         {bbs_.extended_file, bbs_.extended_new_file, first.dir_file, new_file_of(first)},
         {bbs_.extended_old_file, first.old_file}},
        {"EXTENDED.DAT's pair half done", 3, false, {bbs_.extended_old_file, bbs_.extended_new_file},
         {bbs_.extended_file}},
        {"EXTENDED.DAT's pair done, the others not begun", 4, false,
         {bbs_.extended_file, bbs_.extended_old_file, first.dir_file, new_file_of(first)},
         {bbs_.extended_new_file, first.old_file}},
        {"the last pair half done, the others done", swap_renames(), false, {last.old_file, new_file_of(last)},
         {last.dir_file, bbs_.extended_new_file}},
        {"every pair done", 0, true, {last.dir_file, last.old_file, bbs_.extended_file, bbs_.extended_old_file},
         {new_file_of(last), bbs_.extended_new_file}},
    };
    keep_copy();
    for (const state_case& c : cases) {
        SCOPED_TRACE(c.name);
        put_back();
        run_killed(c.rename, c.at_journal_deletion);
        for (const std::string& file : c.present) EXPECT_TRUE(exists(file)) << file << " is missing";
        for (const std::string& file : c.absent) EXPECT_FALSE(exists(file)) << file << " is there";
        expect_finished_by_the_next_run();
    }
}

// A rename of the finishing run that fails leaves the journal for the next
// run, which finishes the swap.
TEST_F(SwapRecovery, AFailedRenameWhileFinishingLeavesTheJournalForTheNextRun) {
    run_killed(2);
    // The finishing run's fourth rename: the first area's new file to live.
    EXPECT_EQ(run_here([] { platform::posix::fail_once_after(call::rename, 3, EIO); }), 255);
    EXPECT_TRUE(screen_shows("Unable to rename \"" + swapped_.front()->dir_file + "\" while finishing the swap."))
        << screen_text();
    EXPECT_TRUE(screen_shows("The swap journal stays; the next run tries again.")) << screen_text();
    EXPECT_TRUE(exists(journal_file));
    expect_finished_by_the_next_run();
}

// A journal read that fails part-way through the finishing, after some pairs
// were brought forward, must not be reported as touching nothing; the
// journal stays and the next run finishes the swap.
TEST_F(SwapRecovery, AJournalReadFailingPartWayIsNotReportedAsTouchingNothing) {
    run_killed(2);
    keep_copy();
    // The finishing run reads the journal through to check it, then again
    // to finish it: its last read (the journal holds nine entries, more than
    // one read brings in) comes after the pairs of the first read are done.
    ASSERT_EQ(run_here_failing_journal_read(0), 0) << screen_text();
    const int last_read = journal_reads;
    put_back();

    EXPECT_EQ(run_here_failing_journal_read(last_read), 255) << screen_text();
    EXPECT_FALSE(exists(bbs_.extended_new_file)) << "no pair was finished before the failure";
    EXPECT_FALSE(screen_shows("No file has been touched.")) << screen_text();
    EXPECT_TRUE(exists(journal_file));
    expect_finished_by_the_next_run();
}

// Damage that the journal's checks find: the journal is named and nothing
// is touched.
TEST_F(SwapRecovery, ADamagedJournalIsRefusedAndNothingTouched) {
    struct damage_case {
        const char* name;
        std::function<void(sample::bytes&)> damage;
        const char* reason;
    };
    const std::size_t entry = repair::journal_header_size + repair::journal_entry_size;  // the second entry
    const damage_case cases[] = {
        {"an entry's checksum does not match", [&](sample::bytes& j) { j[entry + 100] ^= 0x20; }, "is damaged."},
        {"the journal ends in part of an entry", [](sample::bytes& j) { j.resize(j.size() - 100); },
         "cannot be read."},
        {"only the header is there", [](sample::bytes& j) { j.resize(repair::journal_header_size); },
         "cannot be read."},
        {"the magic is wrong", [](sample::bytes& j) { j[0] ^= 0x01; }, "cannot be read."},
        {"the header's checksum does not match", [](sample::bytes& j) { j[28] ^= 0x01; }, "cannot be read."},
        {"the journal is empty", [](sample::bytes& j) { j.clear(); }, "cannot be read."},
    };
    // Pairs in every state at once: EXTENDED.DAT's and the first area's done,
    // the second area's half done, the rest not begun.
    run_killed(7);
    keep_copy();
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        put_back();
        sample::bytes journal = sample::read_bytes(root_ / journal_file);
        c.damage(journal);
        sample::write_bytes(root_ / journal_file, journal);
        expect_refused(c.reason);
    }
}

// A well-formed journal whose entry names a file that is no part of its
// pair: never acted on. A name that only begins with the right one is
// another file too.
TEST_F(SwapRecovery, AJournalNamingAnotherFileIsRefused) {
    using repair::journal_entry;
    struct naming_case {
        const char* name;
        std::size_t entry;  // 0: EXTENDED.DAT's pair, 1: an area's
        std::function<void(journal_entry&)> rename;
    };
    const auto append = [](repair::path_buffer& path, const char* tail) { std::strcat(path.text, tail); };
    const naming_case cases[] = {
        {"an area's backup is FBASES.DAT", 1, [](journal_entry& e) { std::strcpy(e.backup.text, "DATA/FBASES.DAT"); }},
        {"an area's backup is GAMES.OLDX", 1, [&](journal_entry& e) { append(e.backup, "X"); }},
        {"an area's new file is GAMES.NEW.BAK", 1, [&](journal_entry& e) { append(e.fresh, ".BAK"); }},
        {"the live file is extended.datx", 0,
         [&](journal_entry& e) {
             append(e.live, "x");
             append(e.live_on_disk, "x");
         }},
        {"the backup is extended.old.x", 0, [&](journal_entry& e) { append(e.backup, ".x"); }},
        {"the new file is extended.newx", 0, [&](journal_entry& e) { append(e.fresh, "x"); }},
    };
    run_killed(2);
    keep_copy();
    for (const naming_case& c : cases) {
        SCOPED_TRACE(c.name);
        put_back();
        // The journal written afresh through its own interface, one entry
        // renamed.
        platform::posix::reset_for_tests();
        fs::current_path(root_);
        repair::journal_file original;
        ASSERT_TRUE(repair::journal_open(original, journal_file));
        std::vector<journal_entry> entries(static_cast<std::size_t>(original.count));
        for (std::int32_t i = 0; i < original.count; ++i)
            ASSERT_TRUE(repair::journal_read(original, i, entries[static_cast<std::size_t>(i)]));
        repair::journal_close(original);
        ASSERT_GT(entries.size(), c.entry);
        c.rename(entries[c.entry]);
        fs::remove(root_ / journal_file);
        repair::journal_file rewritten;
        ASSERT_EQ(repair::journal_begin(rewritten, repair::board_paths_of("DATA/")).outcome,
                  repair::journal_outcome::done);
        for (const journal_entry& e : entries)
            ASSERT_EQ(repair::journal_append(rewritten, e).outcome, repair::journal_outcome::done);
        ASSERT_EQ(repair::journal_sync(rewritten).outcome, repair::journal_outcome::done);
        ASSERT_EQ(repair::journal_commit(rewritten, repair::board_paths_of("DATA/")).outcome,
                  repair::journal_outcome::done);
        repair::journal_close(rewritten);
        fs::current_path(previous_directory_);
        expect_refused("is damaged.");
    }
}

// A pair whose files are in none of the three states a swap passes through
// stops the finishing before its first rename: the journal is named, the
// pair too, and nothing is touched.
TEST_F(SwapRecovery, APairInNoKnownStateIsRefusedAndNothingTouched) {
    // EXTENDED.DAT's pair done, the first area's half done, the rest not begun.
    const int rename = 5;
    const sample::sample_area& half_done = *swapped_[0];
    const sample::sample_area& not_begun = *swapped_[2];
    struct state_case {
        const char* name;
        const sample::sample_area& area;
        std::function<void()> change;
    };
    const state_case cases[] = {
        {"all three files of a pair",
         not_begun, [&] { fs::copy_file(root_ / not_begun.dir_file, root_ / not_begun.old_file); }},
        {"live and backup both missing", half_done, [&] { fs::remove(root_ / half_done.old_file); }},
        {"only the live file", not_begun, [&] { fs::remove(root_ / new_file_of(not_begun)); }},
        {"none of the three", not_begun,
         [&] {
             fs::remove(root_ / not_begun.dir_file);
             fs::remove(root_ / new_file_of(not_begun));
         }},
    };
    run_killed(rename);
    ASSERT_TRUE(exists(half_done.old_file) && !exists(half_done.dir_file)) << "the first area's pair is half done";
    keep_copy();
    for (const state_case& c : cases) expect_refused_after(c.name, c.area.dir_file, c.change);
}

// An undo's pair is told by which of its names are there and by what the
// live name holds: killed with EXTENDED.DAT's backup moved to extended.new,
// a pair whose files are then in none of the undo's four states stops the
// finishing before its first rename, touching nothing.
TEST_F(SwapRecovery, AnUndoPairInNoKnownStateIsRefusedAndNothingTouched) {
    ASSERT_EQ(run_here(), 0) << screen_text();
    // The commit, then the backup of EXTENDED.DAT's pair to extended.new.
    run_killed(3, false, "--undo");
    ASSERT_TRUE(exists(bbs_.extended_new_file) && !exists(bbs_.extended_old_file));
    // The last pair of the data directory: not begun.
    const sample::sample_area& not_begun =
        **std::find_if(swapped_.rbegin(), swapped_.rend(), [](const sample::sample_area* a) { return !a->own_dir; });
    struct state_case {
        const char* name;
        std::string shown;  // the pair's live file as the journal names it
        std::function<void()> change;
    };
    const state_case cases[] = {
        {"EXTENDED.DAT holding neither file", "DATA/extended.dat",
         [&] {
             sample::bytes live = sample::read_bytes(root_ / bbs_.extended_file);
             live.push_back(0);
             sample::write_bytes(root_ / bbs_.extended_file, live);
         }},
        {"the backup of a pair not begun missing", "DATA/" + not_begun.dir_name + ".DIR",
         [&] { fs::remove(root_ / not_begun.old_file); }},
        {"the live file of a pair not begun holding its backup's bytes", "DATA/" + not_begun.dir_name + ".DIR",
         [&] { fs::copy_file(root_ / not_begun.old_file, root_ / not_begun.dir_file, fs::copy_options::overwrite_existing); }},
    };
    keep_copy();
    for (const state_case& c : cases) expect_refused_after(c.name, c.shown, c.change);
    put_back();
    EXPECT_EQ(run_here(), 0) << screen_text();
    EXPECT_TRUE(screen_shows("An interrupted undo was completed")) << screen_text();
}

// An area whose dir_name is empty names the file ".DIR" itself: the scan
// swaps it like any other, so a run killed in that swap must be finishable.
TEST_F(SwapRecovery, AnAreaWithAnEmptyDirNameIsFinishedLikeAnyOther) {
    std::size_t index = 0;
    while (index < bbs_.areas.size() && (bbs_.areas[index].records == 0 || bbs_.areas[index].own_dir)) ++index;
    ASSERT_LT(index, bbs_.areas.size());
    sample::sample_area& area = bbs_.areas[index];
    sample::bytes fbases = bbs_.bytes_of(bbs_.fbases_file);
    fbases[index * sample::area_record_size + sample::dir_name_offset] = 0;  // a length of 0
    sample::write_bytes(root_ / bbs_.fbases_file, fbases);
    bbs_.files[bbs_.fbases_file] = fbases;
    const std::string dir_file = area.folder + "/.DIR";
    const std::string old_file = area.folder + "/.OLD";
    for (const auto& [from, to] : {std::pair(area.dir_file, dir_file), std::pair(area.old_file, old_file)}) {
        if (bbs_.files.count(from) == 0) continue;
        fs::rename(root_ / from, root_ / to);
        bbs_.files[to] = bbs_.files.at(from);
        bbs_.files.erase(from);
    }
    area.dir_name.clear();
    area.dir_file = dir_file;
    area.old_file = old_file;
    expectation_ = sample::expect_repair(bbs_);

    run_killed(swap_renames() - 1);  // every pair begun, the last one half done
    expect_finished_by_the_next_run();
}

}  // namespace
