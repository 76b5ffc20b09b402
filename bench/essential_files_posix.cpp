// The essential floor's file operations over POSIX calls.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bench/essential_files.h"

namespace essential {
namespace {

// Turns each operation into one or a few POSIX calls on the descriptor that a host_file carries as
// an integer. Reads and writes go on from the descriptor's own position, so successive calls walk
// through the file. Failure shows in the return value and its cause stays in errno, which
// error_text() turns into words, so no other call that may set errno should come between the two.
int fd_of(host_file file) { return static_cast<int>(file.value); }

bool opened(int fd, host_file& file) {
    file.value = fd;
    return fd >= 0;
}

}  // namespace

bool open_for_reading(const std::string& path, host_file& file) {
    return opened(open(path.c_str(), O_RDONLY | O_CLOEXEC), file);
}

bool create_for_writing(const std::string& path, host_file& file) {
    return opened(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), file);
}

bool length_of(host_file file, std::uint64_t& length) {
    struct stat status {};
    if (fstat(fd_of(file), &status) != 0) return false;
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

long long read_fully(host_file file, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // read may give fewer bytes than asked for, so the loop goes on behind what it has: with
        // size 10 and reads of 6, 3 and 0 the result is 9.
        const ssize_t got = read(fd_of(file), into + done, size - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

bool write_fully(host_file file, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd_of(file), bytes + done, size - done);
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Offset 0 with length 0 means from the start to the end of the file. This only starts the
// writing, so unlike sync() it promises nothing about stable storage.
bool start_writeback(host_file file) { return sync_file_range(fd_of(file), 0, 0, SYNC_FILE_RANGE_WRITE) == 0; }

bool sync(host_file file) { return fsync(fd_of(file)) == 0; }

bool close(host_file file) { return ::close(fd_of(file)) == 0; }

const std::uint8_t* map_whole(host_file file, std::size_t length) {
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_of(file), 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
    // test for nullptr.
    return mapped == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(mapped);
}

bool unmap(const std::uint8_t* bytes, std::size_t length) {
    return munmap(const_cast<std::uint8_t*>(bytes), length) == 0;
}

bool sync_path(const std::string& path) {
    host_file file;
    if (!open_for_reading(path, file)) return false;
    const bool synced = sync(file);
    // close may change errno, and error_text() must still tell why the sync failed.
    const int error = errno;
    close(file);
    errno = error;
    return synced;
}

bool rename_file(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

// A folder can be opened read-only and fsynced like a file, which makes the renames in it durable.
bool sync_folder(const std::string& folder) { return sync_path(folder); }

std::string error_text() { return std::strerror(errno); }

}  // namespace essential
