// Another process holding a file open with an advisory lock, as a second
// program on the BBS would, for as long as the object lives.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace e2e {

class lock_holder {
public:
    // Forks a process that opens `file` read-only and takes flock with
    // `operation` (LOCK_SH or LOCK_EX); returns once the lock is held.
    // Throws std::runtime_error when the file cannot be opened or locked.
    lock_holder(const std::filesystem::path& file, int operation);
    // Lets the process go and reaps it.
    ~lock_holder();
    lock_holder(const lock_holder&) = delete;
    lock_holder& operator=(const lock_holder&) = delete;

private:
    pid_t holder_ = -1;
    int release_ = -1;  // write end; closing it ends the holder
};

}  // namespace e2e
