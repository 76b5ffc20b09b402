#include "tests/e2e/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "repair/board/board_lock.h"

namespace e2e {

namespace {

// An open file description lock of `length` bytes from `start`: a write
// lock on a descriptor open for writing, or a read lock.
bool take_range(const char* path, bool exclusive, off_t start, off_t length) {
    const int fd = open(path, exclusive ? O_RDWR : O_RDONLY);
    struct flock range = {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return fd >= 0 && fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// The sharing lock that the file services take on an open stream, as a
// second VELTRASK or a native program holds it: the bytes below the board
// lock's, exclusive for LOCK_EX.
bool take_sharing_range(const char* path, int operation) {
    return take_range(path, operation == LOCK_EX, 0, static_cast<off_t>(repair::board_lock_offset));
}

bool take_board_byte(const char* path, int exclusive) {
    return take_range(path, exclusive != 0, static_cast<off_t>(repair::board_lock_offset), 1);
}

}  // namespace

lock_holder::lock_holder(const std::filesystem::path& file, int operation) { start(file, take_sharing_range, operation); }

lock_holder::lock_holder(const std::filesystem::path& fbases, board_byte lock) {
    start(fbases, take_board_byte, lock.exclusive ? 1 : 0);
}

void lock_holder::start(const std::filesystem::path& file, bool (*take)(const char* path, int how), int how) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        throw std::runtime_error("pipe failed");
    }
    // The pipes must not reach a program the test starts later.
    for (int fd : {ready[0], ready[1], release[0], release[1]}) fcntl(fd, F_SETFD, FD_CLOEXEC);

    const std::string path = file.string();
    holder_ = fork();
    if (holder_ < 0) throw std::runtime_error("fork failed");
    if (holder_ == 0) {
        close(ready[0]);
        close(release[1]);
        const char status = take(path.c_str(), how) ? 'y' : 'n';
        (void)!write(ready[1], &status, 1);
        char byte;
        while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char status = 'n';
    ssize_t got;
    while ((got = read(ready[0], &status, 1)) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    if (got != 1 || status != 'y') {
        this->~lock_holder();
        throw std::runtime_error("cannot lock " + path);
    }
}

lock_holder::~lock_holder() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (holder_ > 0) {
        while (waitpid(holder_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    holder_ = -1;
}

}  // namespace e2e
