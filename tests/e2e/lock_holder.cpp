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

bool take_flock(const char* path, int operation) {
    const int fd = open(path, O_RDONLY);
    return fd >= 0 && flock(fd, operation | LOCK_NB) == 0;
}

bool take_board_byte(const char* path, int exclusive) {
    const int fd = open(path, exclusive != 0 ? O_RDWR : O_RDONLY);
    struct flock range = {};
    range.l_type = exclusive != 0 ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(repair::board_lock_offset);
    range.l_len = 1;
    return fd >= 0 && fcntl(fd, F_OFD_SETLK, &range) == 0;
}

}  // namespace

lock_holder::lock_holder(const std::filesystem::path& file, int operation) { start(file, take_flock, operation); }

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
