// A real full disk for a test: a small tmpfs mounted on a folder of the
// test's own, for as long as the object lives. Mounting needs root (or the
// right to mount); where the test has none, problem() says so.
//
// Only one lives at a time across the test processes: wine gives every
// Unix mount under its Z: drive that drive's volume serial number, and a
// fresh tmpfs numbers its inodes alike, so two boards on two such mounts at
// once would have the same directory identity, and so the same board lock,
// and the second run would rightly end with "Another VELTRASK is working on
// this board". The object waits for the one before it to end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace e2e {

class small_file_system {
public:
    // Mounts a tmpfs of `bytes` on `folder`, which is made.
    small_file_system(const std::filesystem::path& folder, std::uint64_t bytes);
    // Unmounts it, with everything on it.
    ~small_file_system();
    small_file_system(const small_file_system&) = delete;
    small_file_system& operator=(const small_file_system&) = delete;

    // Empty once mounted; otherwise why it could not be.
    const std::string& problem() const { return problem_; }

    // Writes `filler` until about `free_bytes` are left on the file system
    // (to a block of it).
    void leave_free(const std::string& filler, std::uint64_t free_bytes) const;

private:
    int turn_fd_ = -1;  // the lock that makes tests on a tmpfs take turns
    std::filesystem::path folder_;
    std::string problem_;
};

}  // namespace e2e
