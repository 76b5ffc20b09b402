// The file-services fixture on Win32: the temporary directory, the seam's
// calls and errors as Win32 names them, and the holder program as the other
// process.
#include "win32_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/win32/syscalls.h"
#include "platform/win32/test_reset.h"

namespace file_services_tests {

namespace {

// GetCurrentDirectoryA returns the length without the terminator when the path fits, otherwise the
// size it needs or 0, and both of those give an empty string here.
std::string current_directory() {
    char buffer[MAX_PATH + 1];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    return std::string(buffer, length < sizeof buffer ? length : 0);
}

// Tells an unset variable (nullopt) from one set to an empty value. Both give length 0, so the
// last error decides, and it is cleared first so that an older error cannot be taken for this
// call's.
std::optional<std::string> env_value(const std::string& name) {
    char buffer[32768];
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string(buffer, length);
}

// Both the Win32 environment and the C library's copy, which getenv reads.
void put_env(const std::string& name, const char* value) {
    // A null value removes the variable: SetEnvironmentVariableA deletes on null, _putenv_s on an
    // empty string.
    SetEnvironmentVariableA(name.c_str(), value);
    _putenv_s(name.c_str(), value == nullptr ? "" : value);
}

}  // namespace

void file_services_test::SetUp() {
    platform::win32::reset_for_tests();
    char temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep test processes that run side by side out of each
    // other's directories. GetTempPathA's result already ends with a backslash.
    root_ = std::string(temp) + "veltrask-" + std::to_string(GetCurrentProcessId()) + "-" + test->name();
    // Process ids are reused, so an earlier run may have left a directory of this name, and
    // CreateDirectoryA fails on one that exists.
    std::filesystem::remove_all(root_);
    ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr)) << root_;
    saved_directory_ = current_directory();
}

void file_services_test::TearDown() {
    platform::win32::reset_for_tests();
    // Windows does not remove a directory that is a process's current one, so a test that moved
    // into root_ has to leave it before remove_all.
    SetCurrentDirectoryA(saved_directory_.c_str());
    // Newest first, because a variable set twice is saved twice. If X was unset and became "a",
    // then "b", the list holds nullopt and "a": X goes back to "a" and is then removed.
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it)
        put_env(it->first, it->second ? it->second->c_str() : nullptr);
    saved_env_.clear();
    // Read-only files would stop remove_all.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
        SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(root_, ignored);
}

std::string file_services_test::path(const std::string& name) const {
    std::string joined = root_ + "\\" + name;
    // Starts behind root_, so just the name's slashes change: "a/b.txt" becomes root_ followed by
    // \a\b.txt.
    std::replace(joined.begin() + static_cast<std::ptrdiff_t>(root_.size()), joined.end(), '/', '\\');
    return joined;
}

void file_services_test::make_directory(const std::string& name) const {
    ASSERT_TRUE(CreateDirectoryA(path(name).c_str(), nullptr)) << name;
}

// Replaces what the file held. Binary mode keeps "\n" a single byte, so tests can compare exact
// contents and sizes.
void file_services_test::write_file(const std::string& name, const std::string& contents) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << contents;
    ASSERT_TRUE(out.good()) << name;
}

// Gives "<missing>" for a file that cannot be opened, which keeps it apart from an empty file.
std::string file_services_test::read_file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists one level, files and directories alike, with an empty name standing for root_ itself.
// Sorted, since the order of directory iteration is unspecified.
std::vector<std::string> file_services_test::names_in(const std::string& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.empty() ? root_ : path(directory)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void file_services_test::make_read_only(const std::string& name) const {
    ASSERT_TRUE(SetFileAttributesA(path(name).c_str(), FILE_ATTRIBUTE_READONLY)) << name;
}

void file_services_test::set_env(const std::string& name, const char* value) {
    // The old value has to be read before put_env overwrites it; TearDown restores from this list.
    saved_env_.emplace_back(name, env_value(name));
    put_env(name, value);
}

// Takes the directory as given, not relative to root_ as the other helpers do; a test passes
// path(name) to enter one of its own.
void file_services_test::change_directory(const std::string& directory) {
    ASSERT_TRUE(SetCurrentDirectoryA(directory.c_str())) << directory;
}

namespace {

using platform::win32::call;

call win32_call(seam_call which) {
    switch (which) {
    case seam_call::open: return call::create_file;
    case seam_call::close: return call::close_handle;
    case seam_call::read: return call::read_file;
    case seam_call::write: return call::write_file;
    case seam_call::sync: return call::flush_file_buffers;
    case seam_call::seek: return call::set_file_pointer;
    case seam_call::lock: return call::lock_file_ex;
    case seam_call::map: return call::create_file_mapping;
    }
    // Reached just for a value outside the enumerators. With no default label, a compiler can
    // still warn of an enumerator the switch leaves out.
    return call::create_file;
}

DWORD win32_error(seam_error error) {
    switch (error) {
    case seam_error::disk_full: return ERROR_DISK_FULL;
    case seam_error::device_error: return ERROR_IO_DEVICE;
    case seam_error::no_byte_locks: return ERROR_NOT_SUPPORTED;
    case seam_error::call_unknown: return ERROR_INVALID_FUNCTION;
    case seam_error::lock_conflict: return ERROR_LOCK_VIOLATION;
    case seam_error::no_mapping: return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_IO_DEVICE;
}

}  // namespace

void fail_after(seam_call which, int successes, seam_error error) {
    // Both arguments are translated on the way: (write, 2, disk_full) is passed on as (write_file,
    // 2, ERROR_DISK_FULL).
    platform::win32::fail_after(win32_call(which), successes, win32_error(error));
}

void fail_once_after(seam_call which, int successes, seam_error error) {
    platform::win32::fail_once_after(win32_call(which), successes, win32_error(error));
}

int call_count(seam_call which) { return platform::win32::call_count(win32_call(which)); }

void reset_seam() { platform::win32::reset_for_tests(); }

struct holding_process::process {
    win32_tests::holder_process holder;
    bool holding = false;
};

holding_process::holding_process(hold what, const std::string& file) : process_(new process) {
    const char* asked = what == hold::open_sharing     ? "open-none"
                        : what == hold::open_exclusive ? "open-exclusive"
                        : what == hold::lock_shared    ? "lock-shared"
                                                       : "lock-exclusive";
    // A failed start is kept rather than thrown, so a test must ask holding() before it relies on
    // the file being held.
    process_->holding = process_->holder.start(asked, file);
}

holding_process::~holding_process() { process_->holder.release(); }

bool holding_process::holding() const { return process_->holding; }

}  // namespace file_services_tests

namespace win32_tests {

// Two named events link the processes: this one waits on the ready event after starting the
// holder, and release() sets the done event. Their names go on the holder's command line, so no
// handle has to be inherited.
bool holder_process::start(const std::string& what, const std::string& target) {
    // Numbers the holders of this process, so that two at once get events of their own, such as
    // 1234-1 and 1234-2.
    static int started = 0;
    const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++started);
    const std::string ready_name = "veltrask-holder-ready-" + id;
    const std::string done_name = "veltrask-holder-done-" + id;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str());
    done_ = CreateEventA(nullptr, TRUE, FALSE, done_name.c_str());
    if (ready == nullptr || done_ == nullptr) return false;

    // The holder lies beside this test program.
    char self[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string program(self, length);
    program = program.substr(0, program.find_last_of('\\') + 1) + VELTRASK_HOLDER_EXE;
    // The quotes keep a path with spaces one argument.
    std::string command = "\"" + program + "\" " + what + " \"" + target + "\" " + ready_name + " " + done_name;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &created)) {
        CloseHandle(ready);
        return false;
    }
    CloseHandle(created.hThread);
    process_ = created.hProcess;
    // Ready, or ended without taking what it was asked for.
    const HANDLE either[] = {ready, process_};
    // The order of the array matters: WAIT_OBJECT_0 stands for ready, the next value for a holder
    // that ended. The lower index wins if both are signalled, and a minute without either counts
    // as failure.
    const DWORD woke = WaitForMultipleObjects(2, either, FALSE, 60000);
    CloseHandle(ready);
    return woke == WAIT_OBJECT_0;
}

// Sets the event before waiting, or the wait would just run out its minute. Cleared handles make a
// second call do nothing, which the destructor needs after an explicit release, and a start that
// failed halfway is cleaned up as well.
void holder_process::release() {
    if (done_ != nullptr) SetEvent(done_);
    if (process_ != nullptr) {
        WaitForSingleObject(process_, 60000);
        CloseHandle(process_);
    }
    if (done_ != nullptr) CloseHandle(done_);
    process_ = nullptr;
    done_ = nullptr;
}

}  // namespace win32_tests
