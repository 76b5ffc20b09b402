// Whole repair runs in this process, on generated trees, with failures of
// writes, syncs and renames injected through the file services' system-call
// seam: whatever fails, the user's EXTENDED.DAT and .DIR files are never left
// replaced by an incomplete file or beside files of the other generation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console/display.h"
#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "repair/path_buffer.h"
#include "repair/run_driver.h"
#include "screen/screen.h"
#include "tools/file_tree.h"
#include "tools/sample_bbs.h"

namespace {

namespace fs = std::filesystem;
using platform::posix::call;

struct program_ended {
    int exit_code;
};

[[noreturn]] void throw_program_ended(int exit_code) { throw program_ended{exit_code}; }

// The differences between two trees, one line each, for a failure message.
std::string tree_difference(const sample::file_tree& actual, const sample::file_tree& expected) {
    std::string text;
    for (const std::string& line : sample::tree_differences(expected, actual)) text += line + "\n";
    return text;
}

class RepairRun : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("veltrask-repair-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        previous_directory_ = fs::current_path();
        console::display_open_detached(80, 25);
        screen::reset_message_row();
        platform::testing::set_end_handler(throw_program_ended);
    }

    void TearDown() override {
        // A run that reached the swap holds interrupts; this process goes on.
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        platform::posix::reset_syscalls();
        fs::current_path(previous_directory_);
        fs::remove_all(root_);
    }

    sample::sample_bbs generate(bool stale_backups = true, int areas = 6, int files = 60, int empty_areas = 1) {
        sample::sample_options options;
        options.out = root_;
        options.areas = areas;
        options.files = files;
        options.own_dir_areas = empty_areas < areas ? 2 : 0;
        options.empty_areas = empty_areas;
        options.orphans = 10;
        options.stale_backups = stale_backups;
        options.seed = 3;
        options.data_dir_string = "DATA/";  // relative to the tree's root, where the run starts
        options.area_dir_prefix = "AREAS/";
        return sample::generate(options);
    }

    // Runs the repair in the tree's root; returns its exit code.
    int run_repair() {
        fs::current_path(root_);
        char program[] = "veltrask";
        char* argv[] = {program, nullptr};
        try {
            repair::run(1, argv);
        } catch (const program_ended& ended) {
            return ended.exit_code;
        }
        return -1;  // not reached: the run never returns
    }

    // Every file the tree started with is still there with its bytes.
    void expect_untouched(const sample::sample_bbs& bbs) {
        const sample::file_tree now = sample::read_tree(root_);
        for (const auto& [path, bytes] : bbs.files) {
            const auto found = now.find(path);
            ASSERT_NE(found, now.end()) << path << " is gone";
            EXPECT_TRUE(found->second == bytes) << path << " changed";
        }
    }

    std::string screen_row(int row) const { return console::display_grid().row_text(row - 1); }

    fs::path root_;
    fs::path previous_directory_;
};

TEST_F(RepairRun, CompletesWithTheExpectedTree) {
    const sample::sample_bbs bbs = generate();
    const sample::repair_expectation expected = sample::expect_repair(bbs);
    EXPECT_EQ(run_repair(), 0);
    EXPECT_EQ(tree_difference(sample::read_tree(root_), expected.tree_after), "");
}

TEST_F(RepairRun, AFailedWriteAnywhereReplacesNothing) {
    const sample::sample_bbs bbs = generate();
    // Count the writes of a complete run on a copy, then fail each kind of place.
    const int writes = [&] {
        const fs::path copy = root_.string() + "-count";
        fs::remove_all(copy);
        fs::copy(root_, copy, fs::copy_options::recursive);
        const fs::path original = root_;
        root_ = copy;
        EXPECT_EQ(run_repair(), 0);
        root_ = original;
        fs::remove_all(copy);
        return platform::posix::call_count(call::write);
    }();
    ASSERT_GT(writes, 2);
    for (int successes : {0, writes / 2, writes - 1}) {
        SCOPED_TRACE("write fails after " + std::to_string(successes));
        screen::reset_message_row();
        platform::posix::reset_syscalls();
        platform::posix::fail_after(call::write, successes, ENOSPC);
        EXPECT_EQ(run_repair(), 255);
        expect_untouched(bbs);
        EXPECT_NE(screen_row(11).find("Error writing"), std::string::npos) << screen_row(11);
    }
}

TEST_F(RepairRun, AFailedSyncReplacesNothing) {
    const sample::sample_bbs bbs = generate();
    platform::posix::fail_after(call::fsync, 1, EIO);
    EXPECT_EQ(run_repair(), 255);
    expect_untouched(bbs);
}

// The descriptor of EXTENDED.DAT, as the layer opened it, for stand-ins
// that fail only its reads.
int extended_fd = -1;

TEST_F(RepairRun, AFailedReadOfExtendedDatReplacesNothing) {
    const sample::sample_bbs bbs = generate();
    extended_fd = -1;
    platform::posix::syscalls().open = [](const char* path, int flags, mode_t mode) -> int {
        const int fd = platform::posix::real_open(path, flags, mode);
        if (fs::path(path).filename() == "EXTENDED.DAT") extended_fd = fd;
        return fd;
    };
    platform::posix::syscalls().read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
        if (fd == extended_fd) {
            errno = EIO;
            return -1;
        }
        return platform::posix::real_read(fd, buffer, size);
    };
    EXPECT_EQ(run_repair(), 255);
    EXPECT_NE(extended_fd, -1);
    expect_untouched(bbs);
    EXPECT_NE(screen_row(11).find("Error reading"), std::string::npos) << screen_row(11);
}

TEST_F(RepairRun, AFailedRenameAtAnyStepLeavesTheOldSetStanding) {
    const sample::sample_bbs bbs = generate(false);
    // EXTENDED.DAT and every non-empty .DIR are swapped with two renames each.
    int pairs = 1;
    for (const sample::sample_area& area : bbs.areas) pairs += area.records > 0 ? 1 : 0;
    const fs::path pristine = root_.string() + "-pristine";
    fs::remove_all(pristine);
    fs::copy(root_, pristine, fs::copy_options::recursive);
    for (int successes = 0; successes < 2 * pairs; ++successes) {
        SCOPED_TRACE("rename fails after " + std::to_string(successes));
        fs::remove_all(root_);
        fs::copy(pristine, root_, fs::copy_options::recursive);
        screen::reset_message_row();
        platform::posix::reset_syscalls();
        platform::posix::fail_once_after(call::rename, successes, EIO);
        EXPECT_EQ(run_repair(), 255);
        expect_untouched(bbs);
        EXPECT_NE(screen_row(12).find("Unable to rename"), std::string::npos) << screen_row(12);
    }
    fs::remove_all(pristine);
}

fs::path changed_dir;
int syncs = 0;

TEST_F(RepairRun, ADirChangedBetweenScanAndSwapIsNotReplaced) {
    const sample::sample_bbs bbs = generate();
    changed_dir = bbs.path_of(bbs.areas.front().dir_file);
    syncs = 0;
    // The first area's .NEW is synced before its .DIR is stamped; any later
    // sync comes after, so appending a record then is a change the BBS made
    // while the run went on.
    platform::posix::syscalls().fsync = [](int fd) -> int {
        if (++syncs == 3) std::ofstream(changed_dir, std::ios::binary | std::ios::app) << std::string(146, 'n');
        return ::fsync(fd);
    };
    EXPECT_EQ(run_repair(), 255);
    platform::posix::reset_syscalls();
    sample::sample_bbs modified = bbs;
    modified.files[bbs.areas.front().dir_file] = sample::read_bytes(changed_dir);
    expect_untouched(modified);
    EXPECT_NE(screen_row(12).find("Changed during the run"), std::string::npos) << screen_row(12);
}

}  // namespace

namespace {

TEST_F(RepairRun, ADataDirectoryLengthOver40IsRefused) {
    sample::sample_bbs bbs = generate();
    sample::bytes dat = bbs.bytes_of(bbs.dat_file);
    dat[0] = 41;
    sample::write_bytes(bbs.path_of(bbs.dat_file), dat);
    bbs.files[bbs.dat_file] = dat;
    EXPECT_EQ(run_repair(), 255);
    EXPECT_NE(screen_row(11).find("data directory in RENEGADE.DAT is damaged"), std::string::npos) << screen_row(11);
    EXPECT_EQ(screen_row(12).substr(0, 11), "Aborting...");
    expect_untouched(bbs);
    EXPECT_FALSE(fs::exists(bbs.path_of(bbs.extended_new_file)));
}

TEST_F(RepairRun, APathOver127CharactersIsRefusedWithoutOverrun) {
    const std::string directory(100, 'd');
    repair::path_buffer path;
    repair::join_path(path, {"short\\", "name"});
    EXPECT_STREQ(path.text, "short\\name");
    try {
        repair::join_path(path, {directory.c_str(), "\\", "twenty-seven-characters.DIR"});
        FAIL() << "an over-long path was accepted";
    } catch (const program_ended& ended) {
        EXPECT_EQ(ended.exit_code, 255);
    }
    EXPECT_EQ(std::strlen(path.text), 127u);
    EXPECT_NE(screen_row(11).find("longer than 127 characters"), std::string::npos) << screen_row(11);
}

TEST_F(RepairRun, WithNoAreaToSwapTheRunEndsOnExtendedDatsPair) {
    const sample::sample_bbs bbs = generate(false, 2, 0, 2);
    const sample::repair_expectation expected = sample::expect_repair(bbs);
    EXPECT_EQ(run_repair(), 0);
    EXPECT_EQ(tree_difference(sample::read_tree(root_), expected.tree_after), "");
    // The paths as the run names them, although the file on disk keeps its spelling.
    EXPECT_EQ(screen_row(4).substr(0, 28), "Old File: DATA/extended.new ");
    EXPECT_EQ(screen_row(5).substr(0, 28), "New File: DATA/extended.dat ");
}

}  // namespace
