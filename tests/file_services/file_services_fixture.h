// The fixture of the file-services suite that both builds run: the contract
// of platform/file_services.h, as libuv's test-fs.c is one suite for every
// platform. A fresh temporary directory per test, and everything a test
// changes in the process (environment, current directory, the call table)
// put back afterwards; the calls of the platform's seam that a case counts
// or makes fail, named by what they do; and another process that holds a
// file, or the board lock's byte of it.
//
// Each platform implements it: tests/platform/platform_fixture.cpp on
// POSIX, tests/win32/win32_fixture.cpp on Win32. The cases that only one
// platform has stay in that platform's folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_services.h"

namespace file_services_tests {

class file_services_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // `name` below the test's directory, in the platform's own form: joined,
    // and every '/' in `name` written, with the platform's separator.
    std::string path(const std::string& name) const;
    const std::string& root() const { return root_; }

    // The stream of `name` below the test's directory; nullptr when it does
    // not open.
    platform::stream* open(const std::string& name, const char* mode, int sharing = platform::deny_read_write) const {
        return platform::open_shared(path(name).c_str(), mode, sharing);
    }

    void make_directory(const std::string& name) const;
    void write_file(const std::string& name, const std::string& contents) const;
    // The file's bytes; "<missing>" when it cannot be read.
    std::string read_file(const std::string& name) const;
    // The names in a directory below the test's one (its own by default), sorted.
    std::vector<std::string> names_in(const std::string& directory = "") const;
    void make_read_only(const std::string& name) const;

    // Sets (or, with nullptr, unsets) an environment variable until the test ends.
    void set_env(const std::string& name, const char* value);
    // Changes the current directory until the test ends.
    void change_directory(const std::string& directory);

private:
    std::string root_;
    std::string saved_directory_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

// The calls of the platform's seam (platform/posix/syscalls.h,
// platform/win32/syscalls.h) that a case counts or makes fail.
enum class seam_call {
    open,   // open, CreateFileW
    close,  // close, CloseHandle
    read,   // read, ReadFile
    write,  // write, WriteFile
    sync,   // fsync, FlushFileBuffers
    seek,   // lseek, SetFilePointerEx
    lock,   // the byte-range lock: fcntl, LockFileEx
    map,    // mmap, CreateFileMappingW
};

// The errors a failing call gives, each as the platform has it.
enum class seam_error {
    disk_full,          // ENOSPC, ERROR_DISK_FULL
    device_error,       // EIO, ERROR_IO_DEVICE
    no_byte_locks,      // ENOLCK, ERROR_NOT_SUPPORTED: the file system takes no byte-range lock
    call_unknown,       // EINVAL, ERROR_INVALID_FUNCTION: nor the call that asks for one
    lock_conflict,      // EAGAIN, ERROR_LOCK_VIOLATION
    no_mapping,         // ENODEV, ERROR_NOT_ENOUGH_MEMORY
};

// Lets `successes` more calls through, then fails every later one.
void fail_after(seam_call which, int successes, seam_error error);
// The same, but only the one call fails.
void fail_once_after(seam_call which, int successes, seam_error error);
// The calls made since the last reset, failed ones included.
int call_count(seam_call which);
// Every real call back, no failure injected, every count at 0.
void reset_seam();

// What another process holds.
enum class hold {
    open_sharing,    // the file open, others let in to read and write, as a BBS node holds it
    open_exclusive,  // the file open, nobody else let in
    lock_shared,     // the board lock's byte of the file, as a check holds it
    lock_exclusive,  // the same, as a repair holds it
};

// Another process that holds a file for as long as the object lives (POSIX:
// a child process through the file services; Win32: the holder program).
class holding_process {
public:
    // Returns once the other process has taken what it was asked for, or has
    // ended without it.
    holding_process(hold what, const std::string& file);
    // Lets the file go, and waits for the other process to end.
    ~holding_process();
    holding_process(const holding_process&) = delete;
    holding_process& operator=(const holding_process&) = delete;

    // Whether it holds what it was asked for.
    bool holding() const;

private:
    struct process;  // the platform's own
    std::unique_ptr<process> process_;
};

}  // namespace file_services_tests
