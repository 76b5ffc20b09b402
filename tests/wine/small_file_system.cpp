/*
 * Mounts a size-limited tmpfs and fills it to order, so that a test meets a disk that is really
 * full. The constructor first takes a lock file shared by the test processes, then mounts; the
 * destructor goes the opposite way. A failed mount is kept in problem_ instead of thrown, and the
 * destructor reads it to know whether there is anything to unmount.
 */
#include "tests/wine/small_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace e2e {

small_file_system::small_file_system(const std::filesystem::path& folder, std::uint64_t bytes) : folder_(folder) {
    const std::filesystem::path turn = std::filesystem::temp_directory_path() / "veltrask-wine-tmpfs.lock";
    // Close-on-exec matters: a program started meanwhile would inherit the descriptor and keep the
    // flock after this object closed its own.
    turn_fd_ = open(turn.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (turn_fd_ >= 0)
        while (flock(turn_fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    std::filesystem::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        problem_ = std::string("cannot mount a tmpfs on ") + folder_.string() + ": " + std::strerror(errno);
}

small_file_system::~small_file_system() {
    // Unmounts before the lock goes, so the next holder never overlaps this mount. MNT_DETACH
    // works even while files on it are open.
    if (problem_.empty()) umount2(folder_.c_str(), MNT_DETACH);
    if (turn_fd_ >= 0) close(turn_fd_);
}

void small_file_system::leave_free(const std::string& filler, std::uint64_t free_bytes) const {
    struct statvfs space {};
    if (statvfs(folder_.c_str(), &space) != 0) throw std::runtime_error("statvfs failed");
    const std::uint64_t available = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    if (available <= free_bytes) return;
    const int fd = open((folder_ / filler).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot make " + filler);
    const std::vector<char> block(65536, 'F');
    // With 1048576 bytes available and 100000 to leave, 948576 are written: 14 blocks of 65536 and
    // a last piece of 31072.
    std::uint64_t left = available - free_bytes;
    while (left > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        const ssize_t written = write(fd, block.data(), piece);
        if (written <= 0) break;
        left -= static_cast<std::uint64_t>(written);
    }
    close(fd);
}

}  // namespace e2e
