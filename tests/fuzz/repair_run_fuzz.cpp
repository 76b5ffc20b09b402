// libFuzzer target: one whole repair run (or, when the damage gives it the
// argument, an undo) in this process per input, on a small generated
// Renegade tree (of 146-byte or of 148-byte file records) damaged as the
// input says (tree_damage.h).
//
// The first input byte picks the tree and where the run starts. Its top bit
// picks the board: clear, one of 146-byte file records and a known Renegade
// version; set, one of Renegade's builds from 1999 on, with 148-byte records
// and RENEGADE.EXE of a size in no table, run with the force argument. Its
// low bit picks the start: on the tree the generator made (clear), or on
// what an earlier run left when it died at its k-th rename or unlink (set;
// k is bits 1 to 6 modulo the renames and unlinks of a complete run), a
// power cut played by a call that throws. The rest is the damage, applied
// to that tree on disk.
//
// Each run must
// - end through platform::end_program with exit code 0, 5 or 255;
// - stay inside its buffers (AddressSanitizer, UBSan) and leak nothing;
// - create, change, rename or delete nothing outside the tree (write_guard.h);
// - leave no descriptor open;
// - create no file other than a .NEW, a .OLD, extended.new, extended.old,
//   a veltrask.* journal, or (finishing a swap) a .DIR or EXTENDED.DAT;
// - lose no file of the user: every file with any other name is still in
//   the tree afterwards, under its own name or as a backup, and after a
//   failed run (one that had no journal to finish) it is where it was,
//   byte for byte;
// - on an undamaged tree, or on one that a run left before it replaced
//   anything or after it wrote its journal, end with exit code 0 and exactly
//   the tree that the generator says a correct repair leaves.
// Any breach ends the process with abort(), which libFuzzer reports with the
// input.
#include <fcntl.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/display.h"
#include "platform/file_services.h"
#include "platform/shared/open_streams.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/run/run_driver.h"
#include "screen/screen.h"
#include "tests/fixture/run_fixture.h"
#include "tests/fuzz/tree_damage.h"
#include "tests/fuzz/write_guard.h"
#include "tools/file_tree.h"
#include "tools/sample_bbs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using run_fixture::program_ended;

struct power_cut {};

fs::path work_folder;  // this process's own, below the temporary folder
fs::path root;         // work_folder / "tree": the tree of the current run
fs::path start_directory;
// One board the runs start from.
struct board {
    fuzz::damaged_tree generated;  // the generator's tree, in memory
    sample::file_tree repaired;    // what a correct repair makes of it
    int changes_in_a_run = 0;      // renames and unlinks of a complete run on it
};
board boards[2];  // 146-byte records, then 148-byte ones

std::string last_screen;  // the non-blank rows that the last run left on the screen
// VELTRASK_FUZZ_SHOW set: each run's exit code and screen go to standard
// error, to see what an input does when replaying it.
bool show_runs = false;

// Reports the breach with the last run's screen, and ends the process.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "repair_run_fuzz: %s\nThe screen the run left:\n%s", what.c_str(), last_screen.c_str());
    std::abort();
}

void keep_screen() {
    last_screen.clear();
    const console::cell_grid& grid = console::display_grid();
    for (int row = 0; row < grid.rows(); ++row) {
        std::string text = grid.row_text(row);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (!text.empty()) last_screen += "  " + std::to_string(row + 1) + "| " + text + "\n";
    }
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

bool ends_with(const std::string& text, const char* tail) {
    const std::size_t length = std::strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// Names the run writes: the new files, the backups and the journal.
bool is_run_output(const std::string& path) {
    const std::string name = lower(file_name(path));
    return ends_with(name, ".new") || ends_with(name, ".old") || name.compare(0, 9, "veltrask.") == 0;
}

// Names a file can get from the run: its outputs, and the live names that a
// swap gives new files (a run that finishes an interrupted swap may give a
// name that the tree lacked).
bool may_appear(const std::string& path) {
    const std::string name = lower(file_name(path));
    return is_run_output(path) || ends_with(name, ".dir") || name == "extended.dat";
}

bool holds_journal(const sample::file_tree& files) {
    for (const auto& [path, content] : files)
        if (lower(file_name(path)) == "veltrask.jnl") return true;
    return false;
}

// The descriptors open in this process, in ascending order (a run opens few,
// so the first 256 numbers are enough).
std::vector<int> open_descriptors() {
    std::vector<int> open;
    for (int fd = 0; fd < 256; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) open.push_back(fd);
    return open;
}

// The lowest descriptor number not in use.
int lowest_free_descriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd;
}

// The run's state goes back to the start state before and after each run.
void reset_run_state() {
    platform::posix::reset_for_tests();
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);  // a run that reached the swap holds interrupts
    screen::reset_message_row();
    console::display_open_detached(80, 25);
}

// One run in `folder` with the argument (none when empty); its exit code.
int run_repair(const fs::path& folder, const std::string& argument) {
    if (::chdir(folder.c_str()) != 0) fail("cannot enter " + folder.string());
    std::string program = "veltrask";
    std::string first = argument;
    char* argv[] = {program.data(), first.data(), nullptr};
    if (argument.empty()) argv[1] = nullptr;
    int exit_code = -1;
    try {
        repair::run(repair::parse_command_line(argument.empty() ? 1 : 2, argv));
    } catch (const program_ended& ended) {
        exit_code = ended.exit_code;
    }
    keep_screen();
    if (::chdir(start_directory.c_str()) != 0) fail("cannot go back to " + start_directory.string());
    if (exit_code == -1) fail("the run returned");
    return exit_code;
}

// What the run started from, besides its files.
struct start_state {
    bool ends_repaired = false;  // undamaged, a run must leave the repaired tree
};

void check_after_run(const board& from, const start_state& start, const sample::file_tree& before, int exit_code) {
    if (exit_code != 0 && exit_code != 5 && exit_code != 255) fail("exit code " + std::to_string(exit_code));
    const sample::file_tree after = sample::read_tree(root);
    for (const auto& [path, content] : after)
        if (before.count(path) == 0 && !may_appear(path)) fail("the run created " + path);
    const bool in_place = exit_code != 0 && !holds_journal(before);
    for (const auto& [path, content] : before) {
        if (is_run_output(path)) continue;
        const auto found = after.find(path);
        if (found != after.end() && found->second == content) continue;
        if (in_place) fail("a failed run (exit code " + std::to_string(exit_code) + ") changed " + path);
        bool kept = false;
        for (const auto& [other, other_content] : after) kept = kept || other_content == content;
        if (!kept) fail("the bytes of " + path + " are gone (exit code " + std::to_string(exit_code) + ")");
    }
    if (start.ends_repaired) {
        if (exit_code != 0) fail("a run on an undamaged tree ended with exit code " + std::to_string(exit_code));
        const std::string differences = run_fixture::tree_difference(from.repaired, after);
        if (!differences.empty()) fail("a run on an undamaged tree did not leave the repaired tree:\n" + differences);
    }
}

sample::sample_bbs generate_tree(const fs::path& folder, sample::record_layout layout) {
    sample::sample_options options;
    options.out = folder;
    options.areas = 4;
    options.files = 12;
    options.own_dir_areas = 1;
    options.empty_areas = 1;
    options.orphans = 4;
    options.bad_index_records = 1;
    options.partial_record_areas = 1;
    options.truncated_last_block = true;
    options.stale_backups = true;
    options.seed = 7;
    options.data_dir_string = "DATA/";  // relative to the root, where each run starts
    options.area_dir_prefix = "AREAS/";
    options.layout = layout;
    return sample::generate(options);
}

// The rename and unlink that the guard installed, and how many more of
// either go through before the power cut.
int (*guarded_rename)(const char*, const char*, unsigned) = nullptr;
int (*guarded_unlink)(const char*) = nullptr;
int changes_left = 0;

int rename_until_power_cut(const char* from, const char* to, unsigned flags) {
    if (changes_left-- == 0) throw power_cut{};
    return guarded_rename(from, to, flags);
}

int unlink_until_power_cut(const char* path) {
    if (changes_left-- == 0) throw power_cut{};
    return guarded_unlink(path);
}

// A run on the tree in `root` that dies at its rename or unlink number
// `changes` (counted from 0), as a power cut would end it: the files on disk
// stay as they are at that moment.
void run_until_power_cut(const board& from, int changes) {
    reset_run_state();
    fuzz::confine_writes_to(root.string());
    platform::posix::syscall_table& table = platform::posix::syscalls();
    guarded_rename = table.rename;
    guarded_unlink = table.unlink;
    table.rename = rename_until_power_cut;
    table.unlink = unlink_until_power_cut;
    changes_left = changes;
    const std::vector<int> open_before = open_descriptors();
    // What the cut run leaves allocated (a search it was in, say) is not a
    // leak of the program's: its process would have ended.
    __lsan_disable();
    try {
        run_repair(root, from.generated.argument);
    } catch (const power_cut&) {
        keep_screen();
        // The system would close the streams and descriptors still open and
        // with them release their locks.
        platform::shared::close_all_streams();
        for (const int fd : open_descriptors())
            if (!std::binary_search(open_before.begin(), open_before.end(), fd)) ::close(fd);
        if (::chdir(start_directory.c_str()) != 0) fail("cannot go back to " + start_directory.string());
    }
    __lsan_enable();
    reset_run_state();
}

// The user's files (all but the run's outputs) as the generator made them.
bool holds_user_files_as_generated(const board& from, const sample::file_tree& files) {
    for (const auto& [path, content] : from.generated.files) {
        if (is_run_output(path)) continue;
        const auto found = files.find(path);
        if (found == files.end() || found->second != content) return false;
    }
    return true;
}

// Nothing of the user's environment may steer the run to other files.
void settle_environment() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (lower(name) == "renegade" || name.compare(0, 15, "VELTRASK_DRIVE_") == 0) names.push_back(name);
    }
    for (const std::string& name : names) ::unsetenv(name.c_str());
    ::setenv((std::string("VELTRASK_DRIVE_") + fuzz::tree_drive).c_str(), root.c_str(), 1);
}

void remove_work_folder() {
    std::error_code ignored;
    fs::remove_all(work_folder, ignored);
}

// The work folders of fuzz processes that are gone (a crash ends the process
// before its atexit handlers run).
void remove_abandoned_work_folders() {
    std::error_code ignored;
    const std::string prefix = "veltrask-fuzz-";
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_directory = fs::current_path();
    remove_abandoned_work_folders();
    work_folder = fs::temp_directory_path() / ("veltrask-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(work_folder);
    fs::create_directories(work_folder);
    // The guard compares paths as text, so the root is spelled without links.
    work_folder = fs::canonical(work_folder);
    root = work_folder / "tree";
    std::atexit(remove_work_folder);
    settle_environment();
    show_runs = std::getenv("VELTRASK_FUZZ_SHOW") != nullptr;
    platform::testing::set_end_handler(run_fixture::end_run_and_throw);

    const sample::record_layout layouts[] = {sample::layout_146, sample::layout_148};
    for (std::size_t i = 0; i < std::size(boards); ++i) {
        board& b = boards[i];
        const sample::sample_bbs bbs = generate_tree(work_folder / "generated", layouts[i]);
        b.generated = fuzz::tree_of(bbs);
        b.repaired = sample::expect_repair(bbs).tree_after;
        fs::remove_all(work_folder / "generated");

        // One undamaged run, to count its renames and to check the harness.
        fuzz::write_tree(b.generated, root);
        const sample::file_tree before = sample::read_tree(root);
        reset_run_state();
        fuzz::confine_writes_to(root.string());
        const int exit_code = run_repair(root, b.generated.argument);
        b.changes_in_a_run = platform::posix::call_count(platform::posix::call::rename) +
                             platform::posix::call_count(platform::posix::call::unlink);
        reset_run_state();
        check_after_run(b, start_state{true}, before, exit_code);
        fs::remove_all(root);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte (none: 0) picks the board and the start, as the head
    // of this file says.
    const std::uint8_t first = size > 0 ? data[0] : 0;
    const board& from = boards[(first & 0x80u) != 0 ? 1 : 0];
    fs::remove_all(root);
    fuzz::write_tree(from.generated, root);
    fuzz::damaged_tree tree = from.generated;
    sample::file_tree on_disk;
    if ((first & 1u) != 0 && from.changes_in_a_run > 0) {
        run_until_power_cut(from, ((first & 0x7Fu) >> 1) % from.changes_in_a_run);
        if (show_runs) std::fprintf(stderr, "cut by a power cut:\n%s", last_screen.c_str());
        on_disk = sample::read_tree(root);
        tree.files = on_disk;
    } else {
        on_disk = from.generated.files;
    }
    start_state start;
    start.ends_repaired = holds_journal(on_disk) || holds_user_files_as_generated(from, on_disk);
    if (size > 0 && fuzz::apply_damage(tree, data + 1, size - 1) > 0) {
        fuzz::write_tree(tree, root, on_disk);
        start.ends_repaired = false;
    }
    const sample::file_tree before = sample::read_tree(root);

    const int free_descriptor = lowest_free_descriptor();
    reset_run_state();
    fuzz::confine_writes_to(root.string());
    const int exit_code = run_repair(root, tree.argument);
    reset_run_state();
    if (lowest_free_descriptor() != free_descriptor) fail("the run left a descriptor open");

    if (show_runs) std::fprintf(stderr, "exit code %d\n%s", exit_code, last_screen.c_str());

    check_after_run(from, start, before, exit_code);
    fs::remove_all(root);
    return 0;
}
