// Whole repair runs in this process over the Win32 file services, on
// generated boards whose paths are DOS paths on a mapped drive: the tree a
// correct repair leaves, byte for byte; failures of writes, flushes and
// renames injected through the Win32 call seam, which never leave a live
// file replaced by an incomplete one; a .DIR that another process holds,
// which ends the run with exit code 5 and nothing changed, as another
// run's board lock does; the flags of every rename; and a swap cut off
// half-way, which the next run finishes.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/console/display.h"
#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "platform/win32/test_reset.h"
#include "repair/run/run_driver.h"
#include "screen/screen.h"
#include "tests/fixture/run_fixture.h"
#include "tools/file_tree.h"
#include "tools/sample_bbs.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

namespace fs = std::filesystem;
using platform::win32::call;

using run_fixture::program_ended;

class repair_run_test : public win32_test {
protected:
    void SetUp() override {
        win32_test::SetUp();
        console::display_open_detached(80, 25);
        screen::reset_message_row();
        platform::testing::set_end_handler(run_fixture::end_run_and_throw);
        set_env("VELTRASK_DRIVE_D", path("BOARD").c_str());
    }

    void TearDown() override {
        platform::testing::set_end_handler(nullptr);
        win32_test::TearDown();
    }

    fs::path board() const { return fs::path(path("BOARD")); }

    void generate() {
        sample::sample_options options;
        options.out = board();
        options.areas = 5;
        options.files = 50;
        options.own_dir_areas = 2;
        options.empty_areas = 1;
        options.orphans = 8;
        options.stale_backups = false;
        options.seed = 7;
        options.data_dir_string = "D:\\DATA\\";
        options.area_dir_prefix = "D:\\AREAS\\";
        bbs_ = sample::generate(options);
        pristine_ = sample::read_tree(board());
        expected_ = sample::expect_repair(bbs_).tree_after;
    }

    void restore_board() {
        change_directory(root());  // Windows removes no folder that is a current directory
        fs::remove_all(board());
        for (const auto& [name, bytes] : pristine_) sample::write_bytes(board() / name, bytes);
    }

    // Runs the repair in the board's root, as the sysop would; its exit code.
    int run_repair() {
        change_directory(path("BOARD"));
        screen::reset_message_row();
        char program[] = "veltrask.exe";
        char* argv[] = {program, nullptr};
        try {
            repair::run(repair::parse_command_line(1, argv));
        } catch (const program_ended& ended) {
            return ended.exit_code;
        }
        return -1;  // not reached: a run never returns
    }

    // Generates the board and repairs it once: how many calls of `which` a
    // whole run makes.
    int calls_of_a_whole_run(call which) {
        generate();
        EXPECT_EQ(run_repair(), 0);
        return platform::win32::call_count(which);
    }

    // The pristine board, repaired with the call failing after `successes`
    // calls (only that once, or from then on); the run's exit code.
    int run_failing(call which, int successes, DWORD error, bool once) {
        restore_board();
        platform::win32::reset_for_tests();
        if (once) platform::win32::fail_once_after(which, successes, error);
        else platform::win32::fail_after(which, successes, error);
        const int exit_code = run_repair();
        platform::win32::reset_for_tests();
        return exit_code;
    }

    std::string differences_from(const sample::file_tree& wanted) const {
        return run_fixture::tree_difference(wanted, sample::read_tree(board()));
    }

    // Every live file still holds its bytes (new files may stand beside them).
    void expect_live_files_untouched() const {
        const sample::file_tree now = sample::read_tree(board());
        for (const auto& [name, bytes] : pristine_) {
            const auto found = now.find(name);
            ASSERT_NE(found, now.end()) << name << " is gone";
            EXPECT_TRUE(found->second == bytes) << name << " changed";
        }
    }

    std::string screen_text() const {
        std::string text;
        for (int row = 0; row < 25; ++row) text += console::display_grid().row_text(row) + "\n";
        return text;
    }

    sample::sample_bbs bbs_;
    sample::file_tree pristine_;
    sample::file_tree expected_;
};

TEST_F(repair_run_test, a_repair_leaves_exactly_the_expected_tree) {
    generate();
    EXPECT_EQ(run_repair(), 0) << screen_text();
    EXPECT_EQ(differences_from(expected_), "");
    // Once repaired, the check finds nothing to do.
    char program[] = "veltrask.exe";
    char check[] = "--check";
    char* argv[] = {program, check, nullptr};
    screen::reset_message_row();
    try {
        repair::run(repair::parse_command_line(2, argv));
    } catch (const program_ended& ended) {
        EXPECT_EQ(ended.exit_code, 0);
    }
}

TEST_F(repair_run_test, a_dir_that_another_process_holds_ends_the_run_with_5_and_changes_nothing) {
    generate();
    const auto held = std::find_if(bbs_.areas.begin(), bbs_.areas.end(),
                                   [](const sample::sample_area& area) { return area.records > 0; });
    ASSERT_NE(held, bbs_.areas.end());
    {
        holder_process holder;
        ASSERT_TRUE(holder.start("open-exclusive", bbs_.path_of(held->dir_file).string()));
        EXPECT_EQ(run_repair(), 5);
    }
    EXPECT_NE(screen_text().find("Error opening \"D:\\"), std::string::npos) << screen_text();
    expect_live_files_untouched();
}

// Another run's board lock, a repair's or a check's, or a lock call that
// fails: the run ends with 5 before it touches anything. A check shares
// the board with another check.
TEST_F(repair_run_test, a_board_that_another_run_holds_or_that_cannot_be_locked_is_left_as_it_was) {
    generate();
    const std::string fbases = bbs_.path_of(bbs_.fbases_file).string();
    struct holder_case {
        const char* holder;
        bool check;
        int exit_code;
    };
    const holder_case cases[] = {
        {"lock-exclusive", false, 5}, {"lock-shared", false, 5}, {"lock-exclusive", true, 5}, {"lock-shared", true, 1}};
    for (const holder_case& c : cases) {
        SCOPED_TRACE(std::string(c.holder) + (c.check ? " beside a check" : " beside a repair"));
        holder_process holder;
        ASSERT_TRUE(holder.start(c.holder, fbases));
        change_directory(path("BOARD"));
        screen::reset_message_row();
        char program[] = "veltrask.exe";
        char check[] = "--check";
        char* argv[] = {program, check, nullptr};
        int exit_code = -1;
        try {
            repair::run(repair::parse_command_line(c.check ? 2 : 1, argv));
        } catch (const program_ended& ended) {
            exit_code = ended.exit_code;
        }
        EXPECT_EQ(exit_code, c.exit_code) << screen_text();
        if (c.exit_code == 5) {
            EXPECT_NE(screen_text().find("Another VELTRASK is working on this board:"), std::string::npos)
                << screen_text();
            EXPECT_NE(screen_text().find("\"D:\\DATA\\\""), std::string::npos) << screen_text();
        }
        EXPECT_EQ(differences_from(pristine_), "");
    }
    platform::win32::fail_once_after(call::lock_file_ex, 0, ERROR_NOT_SUPPORTED);
    EXPECT_EQ(run_repair(), 5);
    EXPECT_NE(screen_text().find("This board cannot be locked for the run:"), std::string::npos) << screen_text();
    EXPECT_NE(screen_text().find("The file system cannot do what the run asks of it."), std::string::npos)
        << screen_text();
    EXPECT_EQ(differences_from(pristine_), "");
}

// Wine cannot show whether a rename reached the disk: what the run asks
// for is checked instead. Every MoveFileExW of a whole repair asks for
// write-through and nothing more (no replacing, no copying).
std::vector<DWORD> rename_flags;
TEST_F(repair_run_test, every_rename_of_a_repair_is_written_through) {
    generate();
    rename_flags.clear();
    platform::win32::syscalls().move_file = [](LPCWSTR from, LPCWSTR to, DWORD flags) -> BOOL {
        rename_flags.push_back(flags);
        return MoveFileExW(from, to, flags);
    };
    EXPECT_EQ(run_repair(), 0) << screen_text();
    platform::win32::reset_for_tests();
    EXPECT_EQ(differences_from(expected_), "");
    ASSERT_GT(rename_flags.size(), 4u);
    for (const DWORD flags : rename_flags) EXPECT_EQ(flags, static_cast<DWORD>(MOVEFILE_WRITE_THROUGH));
}

// Windows has no sync of a whole file system for a normal user: each new
// file is flushed by itself, and every one of them must be on the disk
// before the journal's commit (the rename of its draft, the first rename by
// handle) makes the swap the one to finish.
std::vector<std::wstring> flushed_before_commit;  // each file's final path, in lower case
std::mutex flushes_noted;  // the new files are flushed on several threads at once
std::atomic<bool> committed = false;
TEST_F(repair_run_test, every_new_file_is_flushed_before_the_journal_commits) {
    generate();
    flushed_before_commit.clear();
    committed = false;
    platform::win32::syscalls().flush_file_buffers = [](HANDLE file) -> BOOL {
        std::wstring name(MAX_PATH * 4, L'\0');
        name.resize(GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), 0));
        CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
        const BOOL flushed = FlushFileBuffers(file);
        const std::lock_guard<std::mutex> noting(flushes_noted);
        if (!committed && flushed) flushed_before_commit.push_back(name);
        return flushed;
    };
    platform::win32::syscalls().set_file_information = [](HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                                           LPVOID information, DWORD size) -> BOOL {
        if (kind == FileRenameInfo) committed = true;
        return SetFileInformationByHandle(file, kind, information, size);
    };
    EXPECT_EQ(run_repair(), 0) << screen_text();
    platform::win32::reset_for_tests();
    EXPECT_EQ(differences_from(expected_), "");
    EXPECT_TRUE(committed.load());

    std::vector<std::string> new_files = {"DATA/extended.new"};
    for (const auto& [name, bytes] : pristine_) {
        std::string extension = fs::path(name).extension().string();
        for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (bytes.empty() || extension != ".DIR") continue;
        new_files.push_back(fs::path(name).replace_extension(".NEW").generic_string());
    }
    ASSERT_GT(new_files.size(), 3u);
    for (const std::string& file : new_files) {
        SCOPED_TRACE(file);
        std::wstring tail = L"\\board\\";
        for (const char c : file) tail += static_cast<wchar_t>(c == '/' ? '\\' : std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(std::any_of(flushed_before_commit.begin(), flushed_before_commit.end(), [&](const std::wstring& name) {
            return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        }));
    }
}

// Writes fail at the first, a middle and the last write-out of a run, and
// flushes at the first and, that one alone, at a later one of the new
// files, which are flushed together: nothing is replaced.
TEST_F(repair_run_test, a_failed_write_or_flush_replaces_nothing) {
    const int writes = calls_of_a_whole_run(call::write_file);
    ASSERT_GT(writes, 2);
    struct failing {
        call which;
        int successes;
        DWORD error;
        bool once;
    };
    for (const failing f : {failing{call::write_file, 0, ERROR_DISK_FULL, false},
                            failing{call::write_file, writes / 2, ERROR_DISK_FULL, false},
                            failing{call::write_file, writes - 1, ERROR_DISK_FULL, false},
                            failing{call::flush_file_buffers, 0, ERROR_IO_DEVICE, false},
                            failing{call::flush_file_buffers, 2, ERROR_IO_DEVICE, true}}) {
        SCOPED_TRACE(std::to_string(f.successes) + " calls before the failure");
        EXPECT_EQ(run_failing(f.which, f.successes, f.error, f.once), 255);
        expect_live_files_untouched();
        EXPECT_NE(screen_text().find("Error writing"), std::string::npos) << screen_text();
    }
}

// The first rename commits the journal (through its own stream, which holds
// it with no sharing); then EXTENDED.DAT and every non-empty .DIR are
// swapped with two renames each. A failed rename anywhere puts every pair
// back.
TEST_F(repair_run_test, a_failed_rename_at_any_step_leaves_the_old_set_standing) {
    const int renames = calls_of_a_whole_run(call::move_file);
    ASSERT_GT(renames, 4);
    for (int successes = 1; successes < renames; ++successes) {
        SCOPED_TRACE("rename fails after " + std::to_string(successes));
        EXPECT_EQ(run_failing(call::move_file, successes, ERROR_WRITE_FAULT, true), 255);
        expect_live_files_untouched();
        EXPECT_FALSE(fs::exists(board() / "DATA" / "veltrask.jnl"));
    }
    EXPECT_EQ(run_failing(call::set_file_information, 0, ERROR_WRITE_FAULT, true), 255);
    EXPECT_NE(screen_text().find("Error writing \"D:\\DATA\\veltrask.jnl\""), std::string::npos) << screen_text();
    expect_live_files_untouched();
}

// Renames stop working half-way through the swap, and so does putting the
// pairs back: the journal stays, and the next run finishes the swap
// (forward, never back), then the tree is the repaired one.
TEST_F(repair_run_test, a_swap_cut_off_half_way_is_finished_by_the_next_run) {
    const int renames = calls_of_a_whole_run(call::move_file);
    EXPECT_EQ(run_failing(call::move_file, renames / 2, ERROR_WRITE_FAULT, false), 255);
    EXPECT_TRUE(fs::exists(board() / "DATA" / "veltrask.jnl")) << screen_text();
    EXPECT_EQ(run_repair(), 0) << screen_text();
    EXPECT_NE(screen_text().find("An interrupted replacement was completed"), std::string::npos) << screen_text();
    EXPECT_EQ(differences_from(expected_), "");
}

}  // namespace
}  // namespace win32_tests
