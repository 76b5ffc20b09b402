// File-by-file work on whole trees with plain POSIX calls.
#include "bench/trees.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "bench/child_process.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Takes the reason from errno, so it has to be called directly after the call that failed, before
// another one can overwrite it.
[[noreturn]] void fail(const std::string& what, const fs::path& path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

class open_file {
public:
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile. When open fails the
    // constructor throws, the destructor does not run, and close is never given -1.
    explicit open_file(const fs::path& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) fail("cannot open", path);
    }
    ~open_file() { close(fd_); }
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Reads up to `size` bytes, fewer only at the end of the file.
std::size_t read_fully(int fd, std::uint8_t* into, std::size_t size, const fs::path& path) {
    std::size_t done = 0;
    // One read may return less than was asked for before the end of the file. The loop goes on
    // until the buffer is full, so a short count returned from here means the end, which
    // file_difference relies on.
    while (done < size) {
        const ssize_t got = read(fd, into + done, size - done);
        // A read broken off by a signal has transferred nothing and is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("cannot read", path);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Every entry below `root` by its generic relative path, and its type.
std::map<std::string, fs::file_type> entries(const fs::path& root) {
    // The map is sorted by name, so differences come out in the same order whatever order the
    // directories are read in.
    std::map<std::string, fs::file_type> found;
    // The iterator does not descend into linked folders, and symlink_status gives the type of the
    // link itself. A link is thus compared as a link, never by what it points to.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        found[entry.path().lexically_relative(root).generic_string()] = entry.symlink_status().type();
    return found;
}

// Empty when both files hold the same bytes, else the line that says where
// they part.
std::string file_difference(const std::string& name, const fs::path& expected, const fs::path& actual) {
    constexpr std::size_t piece = 1 << 20;
    const auto expected_size = fs::file_size(expected);
    const auto actual_size = fs::file_size(actual);
    const open_file expected_file(expected), actual_file(actual);
    const auto expected_bytes = std::make_unique<std::uint8_t[]>(piece);
    const auto actual_bytes = std::make_unique<std::uint8_t[]>(piece);
    std::uintmax_t offset = 0;
    for (;;) {
        const std::size_t a = read_fully(expected_file.fd(), expected_bytes.get(), piece, expected);
        const std::size_t b = read_fully(actual_file.fd(), actual_bytes.get(), piece, actual);
        const std::size_t common = std::min(a, b);
        // Only the part both pieces have is compared. If one file is the start of the other, say
        // 292 and 300 bytes, no mismatch is found in the 292 common bytes, but a != b still
        // reports a difference, at byte 292, where the shorter one ends.
        const auto parted = std::mismatch(expected_bytes.get(), expected_bytes.get() + common, actual_bytes.get());
        if (parted.first != expected_bytes.get() + common || a != b) {
            // The position in the piece plus the bytes of the pieces before it: index 5 of the
            // second piece is byte 1048576 + 5 = 1048581, counted from 0.
            const auto first = offset + static_cast<std::uintmax_t>(parted.first - expected_bytes.get());
            return name + " differs: " + std::to_string(actual_size) + " bytes, expected " +
                   std::to_string(expected_size) + "; first at byte " + std::to_string(first);
        }
        // Both counts are equal here, so a short piece ends both files. A file of exactly 1 MiB
        // needs one more pass, in which both reads return 0.
        if (a < piece) return {};
        offset += a;
    }
}

// What differs between the two trees' entries; `compare_files` is asked for
// each regular file that both hold.
template <typename file_check>
std::vector<std::string> tree_differences(const fs::path& expected, const fs::path& actual, file_check compare_files) {
    const auto expected_entries = entries(expected);
    const auto actual_entries = entries(actual);
    std::vector<std::string> differences;
    auto note = [&](std::string line) { differences.push_back(std::move(line)); };
    // Names in both trees are settled in this pass, so the second one only has to look for names
    // that the expected tree lacks. A missing folder gives one line for itself and one for each
    // entry below it.
    for (const auto& [name, type] : expected_entries) {
        const auto found = actual_entries.find(name);
        if (found == actual_entries.end()) {
            note("missing " + name);
        } else if (found->second != type) {
            note(name + " is of another type than expected");
        } else if (type == fs::file_type::regular) {
            std::string difference = compare_files(name);
            if (!difference.empty()) note(std::move(difference));
        }
    }
    for (const auto& [name, type] : actual_entries)
        if (!expected_entries.contains(name)) note("unexpected " + name);
    return differences;
}

}  // namespace

void copy_tree(const fs::path& from, const fs::path& to) {
    if (run_command({"cp", "-r", from.string(), to.string()}) != 0)
        throw std::runtime_error("cp -r " + from.string() + " " + to.string() + " failed");
}

void fsync_files(const fs::path& root) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // A read-only descriptor is enough: fsync writes out the file's dirty data whichever
        // descriptor it was written through.
        const open_file file(entry.path());
        if (fsync(file.fd()) != 0) fail("cannot fsync", entry.path());
    }
}

void sync_file_system(const fs::path& path) {
    // syncfs accepts any descriptor on the file system, so opening the folder itself will do.
    const open_file folder(path);
    if (syncfs(folder.fd()) != 0) fail("cannot syncfs", path);
}

std::uintmax_t tree_bytes(const fs::path& root) {
    std::uintmax_t total = 0;
    // Adds up file lengths, not the disk blocks they occupy.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) total += entry.file_size();
    return total;
}

std::vector<std::string> compare_trees(const fs::path& expected, const fs::path& actual) {
    return tree_differences(expected, actual, [&](const std::string& name) {
        return file_difference(name, expected / name, actual / name);
    });
}

std::vector<std::string> compare_entries(const fs::path& expected, const fs::path& actual) {
    // The callback reports no difference for any file, so no file is opened; missing, unexpected
    // and wrongly typed entries are still noted.
    return tree_differences(expected, actual, [](const std::string&) { return std::string(); });
}

}  // namespace bench
