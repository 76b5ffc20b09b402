// Another process holding a file open with an advisory lock, as a second
// program on the BBS would, for as long as the object lives: the sharing
// lock that the file services take on a stream (a byte-range lock of the
// bytes below the board lock's), or the board lock's byte-range lock of
// FBASES.DAT, as another VELTRASK run holds them.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace e2e {

// The board lock's byte of a FBASES.DAT: a write lock (as a repair holds
// it) or a read lock (as a check does).
struct board_byte {
    bool exclusive;
};

class lock_holder {
public:
    // Forks a process that opens `file` and takes the sharing lock that
    // `operation` names: LOCK_SH a read lock (the file open read-only),
    // LOCK_EX a write lock (open for reading and writing); returns once the
    // lock is held.
    // Throws std::runtime_error when the file cannot be opened or locked.
    lock_holder(const std::filesystem::path& file, int operation);
    // The same with the board lock's byte of `fbases` (an open file
    // description lock on a descriptor open for writing for a write lock).
    lock_holder(const std::filesystem::path& fbases, board_byte lock);
    // Lets the process go and reaps it.
    ~lock_holder();
    lock_holder(const lock_holder&) = delete;
    lock_holder& operator=(const lock_holder&) = delete;

private:
    // Forks the holder, which runs `take` on `path` and reports whether it
    // got its lock; returns once it has.
    void start(const std::filesystem::path& path, bool (*take)(const char* path, int how), int how);

    pid_t holder_ = -1;
    int release_ = -1;  // write end; closing it ends the holder
};

}  // namespace e2e
