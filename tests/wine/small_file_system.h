// A real full disk for a test: a small tmpfs mounted on a folder of the
// test's own, for as long as the object lives. Mounting needs root (or the
// right to mount); where the test has none, problem() says so.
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
    std::filesystem::path folder_;
    std::string problem_;
};

}  // namespace e2e
