// The file-services fixture on POSIX: the temporary directory, the seam's
// calls and errors as POSIX names them, and a child process that holds a
// file.
#include "tests/platform/platform_fixture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/board/board_lock.h"

namespace file_services_tests {

namespace fs = std::filesystem;

// The fixture saves the working directory here so that TearDown can return to it, whatever
// change_directory did in between. mkdtemp replaces the six X's in place, which is why it gets the
// writable buffer of name and root_ is set only afterwards.
void file_services_test::SetUp() {
    std::string name = (fs::temp_directory_path() / "veltrask-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
    saved_directory_ = fs::current_path().string();
}

// Injected failures and the end handler are cleared first, so neither outlives the test that set
// them.
void file_services_test::TearDown() {
    platform::posix::reset_for_tests();
    platform::testing::set_end_handler(nullptr);
    std::error_code ignored;
    // The working directory may lie inside root_, so the process leaves it before the tree is
    // removed. The error_code overloads keep a failed cleanup from throwing.
    fs::current_path(saved_directory_, ignored);
    // Undone newest first, so the oldest saved value wins: if PATH was "a" and a test set "b" then
    // "c", the saved values are "a" and "b", and restoring "b" then "a" ends at "a".
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
        if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
        else unsetenv(it->first.c_str());
    }
    fs::remove_all(root_, ignored);
}

std::string file_services_test::path(const std::string& name) const { return root_ + "/" + name; }

// create_directories returns false for a directory that already exists, so making the same one
// twice fails the test.
void file_services_test::make_directory(const std::string& name) const {
    ASSERT_TRUE(fs::create_directories(path(name)));
}

void file_services_test::write_file(const std::string& name, const std::string& contents) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << contents;
    ASSERT_TRUE(out.good()) << name;
}

std::string file_services_test::read_file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    // The marker tells an absent file from an empty one, which reads as "".
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> file_services_test::names_in(const std::string& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory.empty() ? root_ : path(directory))) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

void file_services_test::make_read_only(const std::string& name) const {
    ASSERT_EQ(chmod(path(name).c_str(), 0444), 0);
}

void file_services_test::set_env(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv can invalidate the pointer from getenv; nullopt
    // records a variable that was unset, as opposed to empty.
    saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
}

void file_services_test::change_directory(const std::string& directory) { fs::current_path(directory); }

namespace {

using platform::posix::call;

call posix_call(seam_call which) {
    switch (which) {
    case seam_call::open: return call::open;
    case seam_call::close: return call::close;
    case seam_call::read: return call::read;
    case seam_call::write: return call::write;
    case seam_call::sync: return call::fsync;
    case seam_call::seek: return call::lseek;
    case seam_call::lock: return call::lock_range;
    case seam_call::map: return call::mmap;
    }
    return call::open;
}

int posix_error(seam_error error) {
    switch (error) {
    case seam_error::disk_full: return ENOSPC;
    case seam_error::device_error: return EIO;
    case seam_error::no_byte_locks: return ENOLCK;
    case seam_error::call_unknown: return EINVAL;
    case seam_error::lock_conflict: return EAGAIN;
    case seam_error::no_mapping: return ENODEV;
    }
    return EIO;
}

}  // namespace

void fail_after(seam_call which, int successes, seam_error error) {
    platform::posix::fail_after(posix_call(which), successes, posix_error(error));
}

void fail_once_after(seam_call which, int successes, seam_error error) {
    platform::posix::fail_once_after(posix_call(which), successes, posix_error(error));
}

int call_count(seam_call which) { return platform::posix::call_count(posix_call(which)); }

void reset_seam() { platform::posix::reset_for_tests(); }

// A child process, which answers through one pipe whether it holds what it
// was asked for and lets it go once the parent closes the other.
struct holding_process::process {
    pid_t pid = -1;
    int release_fd = -1;
    bool holding = false;
};

// When the constructor returns, the child has either answered or ended, so holding() is settled. A
// failed pipe or fork leaves it false.
holding_process::holding_process(hold what, const std::string& file) : process_(new process) {
    int answer_pipe[2];
    int release_pipe[2];
    if (pipe(answer_pipe) != 0) return;
    if (pipe(release_pipe) != 0) {
        close(answer_pipe[0]);
        close(answer_pipe[1]);
        return;
    }
    process_->pid = fork();
    if (process_->pid == 0) {
        close(answer_pipe[0]);
        // The child must drop its own copy of the write end: while that stayed open, its read
        // below would never see end of file and it would wait forever.
        close(release_pipe[1]);
        bool held = false;
        platform::byte_lock lock;
        if (what == hold::open_sharing || what == hold::open_exclusive) {
            // The stream is only compared with null and never closed, so it stays open until the
            // child exits.
            held = platform::open_shared(file.c_str(), "rb",
                                         what == hold::open_sharing ? platform::deny_none
                                                                    : platform::deny_read_write) != nullptr;
        } else {
            held = platform::lock_byte(file.c_str(), repair::board_lock_offset, what == hold::lock_exclusive,
                                       &lock) == platform::lock_taken;
        }
        const char answer = held ? 'y' : 'n';
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be written twice.
        if (write(answer_pipe[1], &answer, 1) != 1) _exit(2);
        char ignored;
        // The parent sends no bytes; read returns 0 once it closes its end.
        while (read(release_pipe[0], &ignored, 1) > 0) {
        }
        _exit(0);  // the file and the lock go with the process
    }
    // With the parent's copy closed, a child that dies before answering gives end of file here
    // instead of a hang.
    close(answer_pipe[1]);
    close(release_pipe[0]);
    process_->release_fd = release_pipe[1];
    char answer = 'n';
    process_->holding = process_->pid > 0 && read(answer_pipe[0], &answer, 1) == 1 && answer == 'y';
    close(answer_pipe[0]);
}

// The pipe is closed before the wait, since the child exits only on that close; the reverse order
// would deadlock. After waitpid the child's file and lock are gone.
holding_process::~holding_process() {
    if (process_->release_fd >= 0) close(process_->release_fd);
    if (process_->pid > 0) waitpid(process_->pid, nullptr, 0);
}

bool holding_process::holding() const { return process_->holding; }

}  // namespace file_services_tests
