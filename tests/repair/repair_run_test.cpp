// Whole repair runs in this process, on generated trees, with failures of
// writes, syncs and renames injected through the file services' system-call
// seam: whatever fails, the user's EXTENDED.DAT and .DIR files are never left
// replaced by an incomplete file or beside files of the other generation.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/console/display.h"
#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/board/board_lock.h"
#include "repair/formats/text_buffer.h"
#include "repair/run/run_driver.h"
#include "screen/screen.h"
#include "tests/fixture/run_fixture.h"
#include "tools/file_tree.h"
#include "tools/renegade_layout.h"
#include "tools/sample_bbs.h"

namespace {

namespace fs = std::filesystem;
using platform::posix::call;

// The reasons below a failure's first line.
constexpr char disk_full[] = "The disk is full.";
constexpr char device_error[] = "The disk or the network failed to read or write it.";

// A screen row: `text` and blanks to column 80.
std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

using run_fixture::program_ended;
using run_fixture::tree_difference;

// The first record with a description block of the first area with records:
// the first whose block the scan reads.
const std::uint8_t* first_described_record(const sample::sample_bbs& bbs) {
    for (const sample::sample_area& area : bbs.areas) {
        const sample::bytes& dir = bbs.bytes_of(area.dir_file);
        for (std::size_t at = 0; at + sample::file_record_size <= dir.size(); at += sample::file_record_size)
            if (sample::read_le32(&dir[at + sample::desc_index_offset]) != sample::no_description) return &dir[at];
        if (!dir.empty()) break;
    }
    return nullptr;
}

// Row 5 as the scan shows `record`: its name right-aligned in 12 cells.
std::string file_row_of(const std::uint8_t* record) {
    if (record == nullptr) return "(no record)";
    const std::string name(reinterpret_cast<const char*>(record + 1), std::min<std::size_t>(record[0], 12));
    return "File: " + std::string(12 - name.size(), ' ') + name;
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
        platform::testing::set_end_handler(run_fixture::end_run_and_throw);
    }

    void TearDown() override {
        // A run that reached the swap holds interrupts; this process goes on.
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        platform::posix::reset_for_tests();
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
            repair::run(repair::parse_command_line(1, argv));
        } catch (const program_ended& ended) {
            return ended.exit_code;
        }
        return -1;  // not reached: the run never returns
    }

    // Every file the tree started with is still there with its bytes, and
    // nothing of the run's own (extended.new, a .NEW, the journal or its
    // draft) is left beside them.
    void expect_untouched(const sample::sample_bbs& bbs) {
        EXPECT_EQ(tree_difference(bbs.files, sample::read_tree(root_)), "");
    }

    std::string screen_row(int row) const { return console::display_grid().row_text(row - 1); }

    fs::path root_;
    fs::path previous_directory_;
};

TEST_F(RepairRun, CompletesWithTheExpectedTree) {
    const sample::sample_bbs bbs = generate();
    const sample::repair_expectation expected = sample::expect_repair(bbs);
    EXPECT_EQ(run_repair(), 0);
    EXPECT_EQ(tree_difference(expected.tree_after, sample::read_tree(root_)), "");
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
    // What the repair writes: up to EXTENDED.DAT's length, each .DIR's, and
    // the journal of 64 bytes and 608 an entry; all on one disk here.
    std::int64_t needed = 64 + 608 * static_cast<std::int64_t>(bbs.areas.size() + 1);
    needed += static_cast<std::int64_t>(bbs.bytes_of(bbs.extended_file).size());
    for (const sample::sample_area& area : bbs.areas) needed += static_cast<std::int64_t>(bbs.bytes_of(area.dir_file).size());
    const std::string needs = "The disk is full: the run needs up to " + std::to_string((needed + 500) / 1000) + " KB on it";
    for (int successes : {0, writes / 2, writes - 1}) {
        SCOPED_TRACE("write fails after " + std::to_string(successes));
        screen::reset_message_row();
        platform::posix::reset_for_tests();
        platform::posix::fail_after(call::write, successes, ENOSPC);
        // The disk as full as it is at the failure: what the run had is
        // what its own files took by then.
        platform::posix::syscalls().free_space = [](const char*, std::int64_t* bytes) {
            *bytes = 0;
            return 0;
        };
        EXPECT_EQ(run_repair(), 255);
        expect_untouched(bbs);
        EXPECT_NE(screen_row(11).find("Error writing"), std::string::npos) << screen_row(11);
        EXPECT_EQ(screen_row(12).rfind(needs + " and had ", 0), 0u) << screen_row(12);
        EXPECT_NE(screen_row(12).find(" KB free."), std::string::npos) << screen_row(12);
    }
    // Where the disk's free space cannot be told, the plain words.
    screen::reset_message_row();
    platform::posix::reset_for_tests();
    platform::posix::fail_after(call::write, 0, ENOSPC);
    platform::posix::fail_after(call::free_space, 0, EIO);
    EXPECT_EQ(run_repair(), 255);
    EXPECT_EQ(screen_row(12), padded(disk_full));
}

// The data directory's file system is synced as a whole; files elsewhere
// (the own-directory areas here too, on a test machine) each by itself.
TEST_F(RepairRun, AFailedSyncReplacesNothing) {
    const sample::sample_bbs bbs = generate(false);
    const fs::path pristine = root_.string() + "-pristine";
    fs::remove_all(pristine);
    fs::copy(root_, pristine, fs::copy_options::recursive);
    for (const call which : {call::fsync, call::syncfs}) {
        SCOPED_TRACE(which == call::fsync ? "fsync" : "syncfs");
        fs::remove_all(root_);
        fs::copy(pristine, root_, fs::copy_options::recursive);
        screen::reset_message_row();
        platform::posix::reset_for_tests();
        if (which == call::syncfs) platform::posix::fail_after(call::syncfs, 0, EIO);
        else platform::posix::fail_after(call::fsync, 0, EIO);
        EXPECT_EQ(run_repair(), 255);
        expect_untouched(bbs);
        EXPECT_NE(screen_row(12).find("Error writing"), std::string::npos) << screen_row(12);
        EXPECT_EQ(screen_row(13), padded(device_error));
        EXPECT_FALSE(fs::exists(root_ / "DATA" / "veltrask.jnl"));
    }
    fs::remove_all(pristine);
}

// The descriptor of EXTENDED.DAT, as the layer opened it, for stand-ins
// that fail only its reads.
int extended_fd = -1;

TEST_F(RepairRun, AFailedReadOfExtendedDatReplacesNothing) {
    const sample::sample_bbs bbs = generate();
    extended_fd = -1;
    // Unmapped, EXTENDED.DAT is read through the stream.
    platform::posix::fail_after(call::mmap, 0, ENODEV);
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
    EXPECT_EQ(screen_row(12), padded(device_error));
}

fs::path extended_to_cut;

// Another program, which takes no lock, empties EXTENDED.DAT while the scan
// copies blocks from its mapping (here: when the scan opens its first .NEW).
TEST_F(RepairRun, ExtendedDatCutShortDuringTheScanIsAReadErrorNotACrash) {
    const sample::sample_bbs bbs = generate(false);
    extended_to_cut = bbs.path_of(bbs.extended_file);
    platform::posix::syscalls().open = [](const char* path, int flags, mode_t mode) -> int {
        if ((flags & O_CREAT) != 0 && fs::path(path).extension() == ".NEW" && !extended_to_cut.empty()) {
            if (truncate(extended_to_cut.c_str(), 0) != 0) return -1;
            extended_to_cut.clear();
        }
        return platform::posix::real_open(path, flags, mode);
    };
    EXPECT_EQ(run_repair(), 255);
    EXPECT_TRUE(extended_to_cut.empty());
    EXPECT_EQ(screen_row(11), padded("Error reading \"DATA/extended.dat\"."));
    EXPECT_EQ(screen_row(12), padded("It ended sooner than expected: another program may have cut it short."));
    EXPECT_EQ(screen_row(5).substr(0, 18), file_row_of(first_described_record(bbs))) << "the record it failed on";
    sample::sample_bbs cut = bbs;
    cut.files[bbs.extended_file].clear();
    expect_untouched(cut);
    EXPECT_FALSE(fs::exists(root_ / "DATA" / "veltrask.jnl"));
}

// The first rename commits the journal; then EXTENDED.DAT and every
// non-empty .DIR are swapped with two renames each.
TEST_F(RepairRun, AFailedRenameAtAnyStepLeavesTheOldSetStanding) {
    const sample::sample_bbs bbs = generate(false);
    int pairs = 1;
    for (const sample::sample_area& area : bbs.areas) pairs += area.records > 0 ? 1 : 0;
    const fs::path pristine = root_.string() + "-pristine";
    fs::remove_all(pristine);
    fs::copy(root_, pristine, fs::copy_options::recursive);
    for (int successes = 0; successes < 1 + 2 * pairs; ++successes) {
        SCOPED_TRACE("rename fails after " + std::to_string(successes));
        fs::remove_all(root_);
        fs::copy(pristine, root_, fs::copy_options::recursive);
        screen::reset_message_row();
        platform::posix::reset_for_tests();
        platform::posix::fail_once_after(call::rename, successes, EIO);
        EXPECT_EQ(run_repair(), 255);
        expect_untouched(bbs);
        if (successes == 0) {
            EXPECT_EQ(screen_row(12).rfind("Error writing \"DATA/veltrask.jnl\".", 0), 0u) << screen_row(12);
            EXPECT_EQ(screen_row(13), padded(device_error));
        } else {
            EXPECT_NE(screen_row(12).find("Unable to rename"), std::string::npos) << screen_row(12);
            // Every swap was put back, so the journal went too.
            EXPECT_FALSE(fs::exists(root_ / "DATA" / "veltrask.jnl"));
        }
    }
    fs::remove_all(pristine);
}

fs::path changed_dir;
bool extended_new_synced = false;

// The BBS adds a record to a .DIR after the scan has read it: at the sync of
// extended.new (or of its file system), after the scan's last write, every
// .DIR has been read.
TEST_F(RepairRun, ADirChangedBetweenScanAndSwapIsNotReplaced) {
    const sample::sample_bbs bbs = generate();
    const auto empty_area = std::find_if(bbs.areas.begin(), bbs.areas.end(),
                                         [](const sample::sample_area& area) { return area.records == 0; });
    const auto swapped_area = std::find_if(bbs.areas.begin(), bbs.areas.end(),
                                           [](const sample::sample_area& area) { return area.records > 0; });
    ASSERT_NE(empty_area, bbs.areas.end());
    ASSERT_NE(swapped_area, bbs.areas.end());
    // A .DIR with a pair of its own, and an empty one that has none: either
    // way the run stops before its first rename, and says so, never that a
    // rename failed.
    const sample::sample_area* const cases[] = {&*swapped_area, &*empty_area};
    const fs::path pristine = root_.string() + "-pristine";
    fs::remove_all(pristine);
    fs::copy(root_, pristine, fs::copy_options::recursive);
    for (const sample::sample_area* changed : cases) {
        const sample::sample_area& area = *changed;
        SCOPED_TRACE(area.dir_file);
        fs::remove_all(root_);
        fs::copy(pristine, root_, fs::copy_options::recursive);
        screen::reset_message_row();
        platform::posix::reset_for_tests();
        changed_dir = bbs.path_of(area.dir_file);
        extended_fd = -1;
        extended_new_synced = false;
        platform::posix::syscalls().open = [](const char* path, int flags, mode_t mode) -> int {
            const int fd = platform::posix::real_open(path, flags, mode);
            if (fs::path(path).filename() == "extended.new") extended_fd = fd;
            return fd;
        };
        platform::posix::syscalls().fsync = [](int fd) -> int {
            if (fd == extended_fd && !extended_new_synced) {
                extended_new_synced = true;
                std::ofstream(changed_dir, std::ios::binary | std::ios::app) << std::string(146, 'n');
            }
            return ::fsync(fd);
        };
        // Where the data directory's file system is synced as a whole, that
        // sync stands in for extended.new's.
        platform::posix::syscalls().syncfs = [](int fd) -> int {
            if (!extended_new_synced) {
                extended_new_synced = true;
                std::ofstream(changed_dir, std::ios::binary | std::ios::app) << std::string(146, 'n');
            }
            return ::syncfs(fd);
        };
        EXPECT_EQ(run_repair(), 255);
        platform::posix::reset_for_tests();
        EXPECT_TRUE(extended_new_synced);
        sample::sample_bbs modified = bbs;
        modified.files[area.dir_file] = sample::read_bytes(changed_dir);
        expect_untouched(modified);
        EXPECT_NE(screen_row(12).find("Changed during the run"), std::string::npos) << screen_row(12);
        EXPECT_EQ(screen_row(13).rfind("No file has been replaced.  Aborting...", 0), 0u) << screen_row(13);
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(screen_row(row).find("Unable to rename"), std::string::npos) << screen_row(row);
    }
    fs::remove_all(pristine);
}

// A file server that, as cifs does, reports through an open descriptor the
// modification time its file had before this descriptor's writes, until the
// descriptor is closed; the time of the writes is set as they reach the
// server, at the close (a second later, so that it differs however coarse
// the clock).
struct held_back_time {
    timespec before_writes;
    bool written = false;
};
std::map<int, held_back_time> server_files;  // by descriptor
std::string replaced_at_close;  // a file name that another program puts a copy in place of, once closed

int fstat_holding_back_the_time(int fd, struct stat* info) {
    if (::fstat(fd, info) != 0) return -1;
    const auto [file, first_look] = server_files.try_emplace(fd, held_back_time{info->st_mtim});
    if (file->second.written) info->st_mtim = file->second.before_writes;
    return 0;
}

ssize_t write_held_back(int fd, const void* buffer, std::size_t size) {
    if (const auto file = server_files.find(fd); file != server_files.end()) file->second.written = true;
    return platform::posix::real_write(fd, buffer, size);
}

int close_setting_the_time(int fd) {
    const auto file = server_files.find(fd);
    if (file != server_files.end() && file->second.written) {
        timespec times[2] = {{0, UTIME_OMIT}, file->second.before_writes};
        times[1].tv_sec += 1;
        futimens(fd, times);
    }
    if (file != server_files.end()) server_files.erase(file);
    char link[64];
    char name[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const bool named = readlink(link, name, sizeof name - 1) > 0;
    const int result = ::close(fd);
    if (named && !replaced_at_close.empty() && fs::path(name).filename() == replaced_at_close) {
        fs::copy_file(name, std::string(name) + "-copy");
        fs::rename(std::string(name) + "-copy", name);
    }
    return result;
}

void put_in_a_server_holding_back_times(const std::string& replaced) {
    platform::posix::reset_for_tests();
    server_files.clear();
    replaced_at_close = replaced;
    platform::posix::syscalls().fstat = fstat_holding_back_the_time;
    platform::posix::syscalls().write = write_held_back;
    platform::posix::syscalls().close = close_setting_the_time;
}

// The new files' stamps are the ones the server keeps: taken by path once
// each file is closed, they match what the check before the swap finds.
TEST_F(RepairRun, CompletesWhereTheServerSetsTheTimeOfWritesAtTheClose) {
    const sample::sample_bbs bbs = generate();
    const sample::repair_expectation expected = sample::expect_repair(bbs);
    put_in_a_server_holding_back_times("");
    EXPECT_EQ(run_repair(), 0) << screen_row(12);
    platform::posix::reset_for_tests();
    EXPECT_EQ(tree_difference(expected.tree_after, sample::read_tree(root_)), "");
}

// Another file put in a new file's place just after its close is not the
// file the run wrote, though the stamp taken there would match at the swap.
TEST_F(RepairRun, ANewFileReplacedAtItsCloseIsNotSwappedIn) {
    const sample::sample_bbs bbs = generate();
    put_in_a_server_holding_back_times("extended.new");
    EXPECT_EQ(run_repair(), 255);
    platform::posix::reset_for_tests();
    expect_untouched(bbs);
    EXPECT_NE(screen_row(11).find("Changed during the run: \"DATA/extended.new\""), std::string::npos)
        << screen_row(11);
    EXPECT_EQ(screen_row(12).rfind("No file has been replaced.  Aborting...", 0), 0u) << screen_row(12);
}

// Writes a new dir_name into area `index` of FBASES.DAT, on disk and in `bbs`.
void rename_area(sample::sample_bbs& bbs, std::size_t index, const std::string& dir_name, const std::string& leftover) {
    sample::bytes fbases = bbs.bytes_of(bbs.fbases_file);
    std::uint8_t* field = fbases.data() + index * sample::area_record_size + sample::dir_name_offset;
    const std::string counted = dir_name + leftover;
    ASSERT_LT(counted.size(), sample::dir_name_width);
    field[0] = static_cast<std::uint8_t>(counted.size());
    std::memcpy(field + 1, counted.data(), counted.size());
    sample::write_bytes(bbs.path_of(bbs.fbases_file), fbases);
    bbs.files[bbs.fbases_file] = fbases;
}

TEST_F(RepairRun, ADirNameEndingEarlyAtAZeroByteNamesItsDir) {
    sample::sample_bbs bbs = generate(false);
    // The counted characters go on past a zero byte; the name ends there.
    rename_area(bbs, 0, bbs.areas[0].dir_name, std::string("\0XY", 3));
    const sample::repair_expectation expected = sample::expect_repair(bbs);
    EXPECT_EQ(run_repair(), 0);
    EXPECT_EQ(tree_difference(expected.tree_after, sample::read_tree(root_)), "");
}

// Two areas whose .DIRs are names of one file: replacing one name would
// leave the other on the old block numbers, so the run refuses before it
// writes anything.
TEST_F(RepairRun, HardLinkedDirsUnderTwoNamesAreRefusedWithNothingWritten) {
    sample::sample_bbs bbs = generate(false);
    std::vector<std::size_t> in_data;
    for (std::size_t i = 0; i < bbs.areas.size(); ++i)
        if (!bbs.areas[i].own_dir && bbs.areas[i].records > 0) in_data.push_back(i);
    ASSERT_GE(in_data.size(), 2u);
    const sample::sample_area& first = bbs.areas[in_data[0]];
    sample::sample_area& second = bbs.areas[in_data[1]];
    // The second area's .DIR becomes a second name of the first one's.
    fs::remove(bbs.path_of(second.dir_file));
    bbs.files.erase(second.dir_file);
    rename_area(bbs, in_data[1], "LINKED", "");
    fs::create_hard_link(bbs.path_of(first.dir_file), bbs.path_of(second.folder + "/LINKED.DIR"));
    bbs.files[second.folder + "/LINKED.DIR"] = bbs.bytes_of(first.dir_file);

    EXPECT_EQ(run_repair(), 255);
    EXPECT_EQ(tree_difference(bbs.files, sample::read_tree(root_)), "");
    // The first name met in FBASES order is the one named.
    const std::string named = "\"" + first.dir_file + "\" has other names (hard links).";
    EXPECT_EQ(screen_row(11).substr(0, named.size()), named);
    EXPECT_EQ(screen_row(13).substr(0, 39), "No file has been replaced.  Aborting...");
}

// A data directory and an area directory reached through symbolic links are
// plain directories to the run: only the files themselves count.
TEST_F(RepairRun, DirectoriesReachedThroughSymbolicLinksAreRepaired) {
    sample::sample_options options;
    options.out = root_;
    options.areas = 4;
    options.files = 40;
    options.own_dir_areas = 2;
    options.seed = 4;
    options.data_dir_string = "LINKDATA/";
    options.area_dir_prefix = "LINKAREAS/";
    const sample::sample_bbs bbs = sample::generate(options);
    fs::create_directory_symlink("DATA", root_ / "LINKDATA");
    fs::create_directory_symlink("AREAS", root_ / "LINKAREAS");
    const sample::repair_expectation expected = sample::expect_repair(bbs);
    EXPECT_EQ(run_repair(), 0);
    EXPECT_EQ(tree_difference(expected.tree_after, sample::read_tree(root_)), "");
    EXPECT_TRUE(fs::is_symlink(root_ / "LINKDATA"));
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
    EXPECT_EQ(tree_difference(expected.tree_after, sample::read_tree(root_)), "");
    // The paths as the run names them, although the file on disk keeps its spelling.
    EXPECT_EQ(screen_row(4).substr(0, 28), "Old File: DATA/extended.new ");
    EXPECT_EQ(screen_row(5).substr(0, 28), "New File: DATA/extended.dat ");
}

// Stand-ins for the end of a swap: rename number `failing_rename` fails (0:
// none), directory syncs fail once rename number `syncs_fail_after` was
// made, and the journal's deletion fails when `journal_stays` is set.
int renames_made = 0;
int failing_rename = 0;
int syncs_fail_after = 0;
bool journal_stays = false;

int rename_failing_at_its_number(const char* from, const char* to, unsigned flags) {
    ++renames_made;
    if (renames_made == failing_rename) {
        errno = EIO;
        return -1;
    }
    return platform::posix::real_rename(from, to, flags);
}
int fsync_failing_after_the_rename(int fd) {
    if (syncs_fail_after > 0 && renames_made >= syncs_fail_after) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
int unlink_keeping_the_journal(const char* path) {
    if (journal_stays && fs::path(path).filename() == "veltrask.jnl") {
        errno = EIO;
        return -1;
    }
    return ::unlink(path);
}

void put_in_swap_end_faults(int failing, int syncs_after, bool keep_journal) {
    platform::posix::reset_for_tests();
    renames_made = 0;
    failing_rename = failing;
    syncs_fail_after = syncs_after;
    journal_stays = keep_journal;
    platform::posix::syscalls().rename = rename_failing_at_its_number;
    platform::posix::syscalls().fsync = fsync_failing_after_the_rename;
    platform::posix::syscalls().unlink = unlink_keeping_the_journal;
}

// A failure at the end of the swap that leaves the journal must say so, and
// the next run must finish the swap from it.
TEST_F(RepairRun, AFailureThatKeepsTheJournalSaysSoAndTheNextRunFinishesTheSwap) {
    struct keep_case {
        const char* name;
        int failing_rename;
        int syncs_fail_after;
        bool journal_stays;
        std::vector<std::string> messages;
    };
    // Renames: 1 the journal's commit, 2 and 3 EXTENDED.DAT's pair, 4 the
    // first area's live file to its backup.
    const keep_case cases[] = {
        {"the rollback's directory sync fails", 4, 4, false,
         {"Cannot write the directory of \"DATA/extended.dat\" to disk.",
          "The swap journal stays: the next run of VELTRASK finishes the swap.", "Unable to rename"}},
        {"the journal of a failed commit cannot be deleted", 0, 1, true,
         {"Error writing \"DATA/veltrask.jnl\".", device_error,
          "Nothing is replaced yet, but the journal stays: the next run makes the swap."}},
    };
    const sample::sample_bbs bbs = generate();
    const sample::repair_expectation expected = sample::expect_repair(bbs);
    const fs::path pristine = root_.string() + "-pristine";
    fs::remove_all(pristine);
    fs::copy(root_, pristine, fs::copy_options::recursive);
    for (const keep_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_);
        fs::copy(pristine, root_, fs::copy_options::recursive);
        screen::reset_message_row();
        put_in_swap_end_faults(c.failing_rename, c.syncs_fail_after, c.journal_stays);
        EXPECT_EQ(run_repair(), 255);
        std::string screen;
        for (int row = 11; row <= 23; ++row) screen += screen_row(row) + "\n";
        for (const std::string& message : c.messages) EXPECT_NE(screen.find(message), std::string::npos) << screen;
        EXPECT_TRUE(fs::exists(root_ / "DATA" / "veltrask.jnl"));

        platform::posix::reset_for_tests();
        screen::reset_message_row();
        EXPECT_EQ(run_repair(), 0);
        EXPECT_NE(screen_row(11).find("Finishing the file swap"), std::string::npos) << screen_row(11);
        EXPECT_EQ(tree_difference(expected.tree_after, sample::read_tree(root_)), "");
    }
    fs::remove_all(pristine);
}

// The same failures where the journal can go: nothing was replaced, and
// nothing of the run's own stays.
TEST_F(RepairRun, AFailedCommitWhoseJournalGoesLeavesTheBoardAsItWas) {
    const sample::sample_bbs bbs = generate(false);
    put_in_swap_end_faults(0, 1, false);
    EXPECT_EQ(run_repair(), 255);
    EXPECT_EQ(screen_row(12).rfind("Error writing \"DATA/veltrask.jnl\".", 0), 0u) << screen_row(12);
    EXPECT_EQ(screen_row(13), padded(device_error));
    EXPECT_EQ(screen_row(14).rfind("No file has been replaced.", 0), 0u) << screen_row(14);
    expect_untouched(bbs);
}

// The board's lock: held by another run, not to be had at all, or on a
// FBASES.DAT that a repair cannot open for writing, it turns this run away
// with 5, touching nothing.
// The board lock's calls among those of the table's lock_range entry, which
// the streams' sharing locks take too: counted, and the first one fails
// with `board_lock_error` unless that is 0.
int board_lock_calls = 0;
int board_lock_error = 0;

int lock_range_failing_at_the_board_byte(int fd, int command, struct flock* range) {
    if (range->l_start != repair::board_lock_offset) return fcntl(fd, command, range);
    if (++board_lock_calls == 1 && board_lock_error != 0) {
        errno = board_lock_error;
        return -1;
    }
    return fcntl(fd, command, range);
}

void count_board_lock_calls(int failing_with) {
    platform::posix::reset_for_tests();
    board_lock_calls = 0;
    board_lock_error = failing_with;
    platform::posix::syscalls().lock_range = lock_range_failing_at_the_board_byte;
}

TEST_F(RepairRun, ABoardLockedByAnotherRunOrNotLockableIsLeftAsItWas) {
    const sample::sample_bbs bbs = generate();
    const std::string fbases = (root_ / "DATA" / "FBASES.DAT").string();
    {
        platform::byte_lock other;
        ASSERT_EQ(platform::lock_byte(fbases.c_str(), repair::board_lock_offset, false, &other), 0);
        EXPECT_EQ(run_repair(), 5);
        platform::unlock_byte(&other);
    }
    EXPECT_EQ(screen_row(11).rfind("Another VELTRASK is working on this board:", 0), 0u) << screen_row(11);
    EXPECT_EQ(screen_row(12).rfind("\"DATA/\"", 0), 0u) << screen_row(12);
    EXPECT_EQ(screen_row(13).rfind("Nothing was touched; run VELTRASK again once it has finished.", 0), 0u);
    expect_untouched(bbs);

    // The lock call itself fails: a file system that takes no byte-range
    // lock, or a lock call that reports another holder.
    const struct {
        int error;
        const char* first_line;
    } refusals[] = {{ENOLCK, "This board cannot be locked for the run:"},
                    {EAGAIN, "Another VELTRASK is working on this board:"}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        screen::reset_message_row();
        count_board_lock_calls(refusal.error);
        EXPECT_EQ(run_repair(), 5);
        EXPECT_EQ(screen_row(11).rfind(refusal.first_line, 0), 0u) << screen_row(11);
        EXPECT_EQ(screen_row(12).rfind("\"DATA/\"", 0), 0u) << screen_row(12);
        // A lock not to be had says why; one held elsewhere needs no more.
        EXPECT_EQ(screen_row(13), padded(refusal.error == ENOLCK ? "The file system cannot do what the run asks of it."
                                                                 : "Nothing was touched; run VELTRASK again once it has finished."));
        EXPECT_EQ(board_lock_calls, 1);
        expect_untouched(bbs);
    }

    // Renegade writes FBASES.DAT: one that cannot be opened for writing is
    // no working board, and a repair ends as a failed open does.
    count_board_lock_calls(0);
    screen::reset_message_row();
    fs::permissions(fbases, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(run_repair(), 5);
    EXPECT_EQ(screen_row(11).rfind("Error opening \"DATA/FBASES.DAT\".", 0), 0u) << screen_row(11);
    EXPECT_EQ(screen_row(12), padded("Access is denied."));
    EXPECT_EQ(board_lock_calls, 0);
    fs::permissions(fbases, fs::perms::owner_write, fs::perm_options::add);
    expect_untouched(bbs);
}

// What the stand-in for the mount table reads.
std::string fake_mounts;

// A board on a share that keeps its byte-range locks on this machine: the
// lock would keep out no run of another machine, so the run is refused as
// one on a file system that takes no lock, the mount's option named, until
// the sysop says that only this machine uses the share.
TEST_F(RepairRun, ABoardOnAShareThatKeepsItsLocksHereIsRefusedUnlessTheSysopSaysSo) {
    const sample::sample_bbs bbs = generate();
    const sample::repair_expectation expected = sample::expect_repair(bbs);
    struct stat info;
    ASSERT_EQ(stat((root_ / "DATA" / "FBASES.DAT").c_str(), &info), 0);
    fake_mounts = "22 1 259:2 / / rw shared:1 - ext4 /dev/nvme0n1p2 rw\n40 22 " + std::to_string(major(info.st_dev)) +
                  ":" + std::to_string(minor(info.st_dev)) + " / " + root_.string() +
                  " rw,relatime shared:60 - cifs //files/bbs rw,vers=3.1.1,soft,nobrl,actimeo=1\n";
    count_board_lock_calls(0);
    platform::posix::syscalls().read_mounts = [](std::string& text) {
        text = fake_mounts;
        return 0;
    };
    EXPECT_EQ(run_repair(), 5);
    EXPECT_EQ(screen_row(11).rfind("This board cannot be locked for the run:", 0), 0u) << screen_row(11);
    EXPECT_EQ(screen_row(12).rfind("\"DATA/\"", 0), 0u) << screen_row(12);
    EXPECT_EQ(screen_row(13), padded("The share is mounted with nobrl: its locks stay on this machine."));
    EXPECT_EQ(screen_row(14).rfind("Nothing was touched.  Aborting...", 0), 0u) << screen_row(14);
    EXPECT_EQ(board_lock_calls, 0);
    expect_untouched(bbs);

    screen::reset_message_row();
    setenv("VELTRASK_LOCAL_LOCKS_OK", "1", 1);
    const int overridden = run_repair();
    unsetenv("VELTRASK_LOCAL_LOCKS_OK");
    EXPECT_EQ(overridden, 0);
    EXPECT_EQ(tree_difference(expected.tree_after, sample::read_tree(root_)), "");
}

}  // namespace

// A data folder the run may not write in: creating extended.new is refused
// (EACCES, as for a user without write access to the folder), and the
// reason names the folder, not the file that is not there.
TEST_F(RepairRun, AFolderThatCannotBeWrittenIsNamedAsTheFolder) {
    const sample::sample_bbs bbs = generate();
    platform::posix::syscalls().open = [](const char* path, int flags, mode_t mode) -> int {
        if ((flags & O_CREAT) != 0 && fs::path(path).filename() == "extended.new") {
            errno = EACCES;
            return -1;
        }
        return platform::posix::real_open(path, flags, mode);
    };
    EXPECT_EQ(run_repair(), 5);
    expect_untouched(bbs);
    EXPECT_EQ(screen_row(11), padded("Error opening \"DATA/extended.new\"."));
    EXPECT_EQ(screen_row(12), padded("The folder \"DATA/\" cannot be written: access is denied."));
}
