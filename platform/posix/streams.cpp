// Streams on POSIX: open_shared with its sharing lock, the handle
// operations under the shared buffering, sync, the mapped view and close.
//
// Sharing is the byte-range lock of platform/posix/sharing_lock.h on the
// stream's descriptor: a read lock for deny none, a write lock for deny read
// and write.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/directory_spellings.h"
#include "platform/posix/file_stamp.h"
#include "platform/posix/file_view.h"
#include "platform/posix/host_path.h"
#include "platform/posix/opened_file.h"
#include "platform/posix/sharing_lock.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/buffered_stream.h"
#include "platform/shared/failure_record.h"
#include "platform/shared/open_streams.h"

namespace platform {

struct stream {
    shared::stream_buffer file;  // its handle is the descriptor
    file_view view;              // the mapped file, once stream_view has made it
    bool view_tried = false;
    struct stat opened {};  // the file at the open, kept while file.opened_length >= 0
};

namespace shared {

stream_buffer* buffer_of(stream* s) { return s == nullptr ? nullptr : &s->file; }
const stream_buffer* buffer_of(const stream* s) { return s == nullptr ? nullptr : &s->file; }

std::int64_t read_handle(std::intptr_t handle, void* buffer, std::size_t size) {
    return posix::syscalls().read(static_cast<int>(handle), buffer, size);
}

std::int64_t write_handle(std::intptr_t handle, const void* buffer, std::size_t size) {
    const ssize_t written = posix::syscalls().write(static_cast<int>(handle), buffer, size);
    if (written == 0) {
        errno = EIO;
        return -1;
    }
    return written;
}

bool seek_handle(std::intptr_t handle, std::int64_t position) {
    return posix::syscalls().lseek(static_cast<int>(handle), static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool size_of_handle(std::intptr_t handle, std::int64_t& size) {
    struct stat info;
    if (posix::syscalls().fstat(static_cast<int>(handle), &info) != 0) return false;
    size = info.st_size;
    return true;
}

}  // namespace shared

namespace {

using posix::syscalls;

int fd_of(const stream& s) { return static_cast<int>(s.file.handle); }

// Closes a descriptor that did not become a stream, keeping the errno that
// made the open fail.
stream* abandon_open(int fd) {
    const int error = errno;
    syscalls().close(fd);
    errno = error;
    return nullptr;
}

bool known_sharing(int sharing) { return sharing == deny_none || sharing == deny_read_write; }

// The stream's descriptor, and whether it carries the write lock. A write
// lock needs a descriptor open for writing, a read lock one open for
// reading, so a stream that writes is opened for both whatever its mode. A
// stream that only reads but denies others is opened for writing too where
// the file may be written: the descriptor can then carry the write lock,
// while the stream itself never writes (it is not writable). Where the file
// may not be written, it reads with a read lock: that still keeps out every
// open that writes with a lock of its own, and no stream of this layer can
// write such a file.
int open_descriptor(const std::string& host, const shared::open_mode& mode, int sharing, bool& exclusive) {
    if (mode.writable) {
        exclusive = sharing == deny_read_write;
        return syscalls().open(host.c_str(), O_RDWR | O_CLOEXEC | (mode.create_and_cut ? O_CREAT : 0), 0666);
    }
    exclusive = false;
    if (sharing == deny_read_write) return posix::open_for_sharing_lock(host.c_str(), O_CLOEXEC, exclusive);
    return syscalls().open(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
}

}  // namespace

namespace {

stream* open_stream(const char* path, const char* mode, int sharing) {
    shared::open_mode parsed;
    if (path == nullptr || mode == nullptr || !shared::parse_open_mode(mode, parsed) || !known_sharing(sharing)) {
        errno = EINVAL;
        return nullptr;
    }
    while (*path == ' ' || *path == '\t') ++path;
    std::string host;
    if (!posix::host_path_of(path, host)) return nullptr;

    // "wb" opens without O_TRUNC: a file that another program holds locked
    // must not be emptied, so the cut waits until the lock is ours.
    bool exclusive = false;
    const int fd = open_descriptor(host, parsed, sharing, exclusive);
    if (fd < 0) return nullptr;
    if (parsed.create_and_cut) posix::note_entry_added(host);

    struct stat info;
    if (syscalls().fstat(fd, &info) != 0) return abandon_open(fd);
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return abandon_open(fd);
    }
    // DOS refuses to open a read-only file for writing; root would not be
    // stopped by the permission bits alone.
    if (parsed.writable && posix::is_read_only(info)) {
        errno = EACCES;
        return abandon_open(fd);
    }
    if (posix::take_sharing_lock(fd, exclusive) != 0) return abandon_open(fd);
    // A file that is empty already (one just created) needs no cut.
    const bool cut = parsed.create_and_cut && info.st_size != 0;
    if (cut && syscalls().ftruncate(fd, 0) != 0) return abandon_open(fd);

    stream* s = new (std::nothrow) stream;
    if (s == nullptr) {
        errno = ENOMEM;
        return abandon_open(fd);
    }
    s->file.handle = fd;
    s->file.readable = parsed.readable;
    s->file.writable = parsed.writable;
    // Kept where no other program that takes the locks may change the file.
    if (!cut && sharing == deny_read_write) {
        s->opened = info;
        s->file.opened_length = info.st_size;
    }
    shared::register_stream(s);
    return s;
}

}  // namespace

stream* open_shared(const char* path, const char* mode, int sharing) {
    stream* s = open_stream(path, mode, sharing);
    if (s == nullptr) shared::note_path_failure(path);
    return s;
}

namespace {

// A descriptor of a new file in `directory` that has no name: O_TMPFILE
// where the kernel and file system have it, else a file made under a name
// no other file has and unlinked at once.
int nameless_file_in(const std::string& directory) {
#ifdef O_TMPFILE
    const int fd = syscalls().open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
    static unsigned made = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = directory + "/veltrask-" + std::to_string(getpid()) + "-" + std::to_string(++made);
        const int fd = syscalls().open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd >= 0 && syscalls().unlink(name.c_str()) != 0) {
            // A file with a name would outlive the process.
            abandon_open(fd);
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

stream* open_scratch_file() {
    const char* directory = std::getenv("TMPDIR");
    const int fd = nameless_file_in(directory != nullptr && directory[0] != '\0' ? directory : "/tmp");
    if (fd < 0) {
        shared::note_system_failure();
        return nullptr;
    }
    stream* s = new (std::nothrow) stream;
    if (s == nullptr) {
        errno = ENOMEM;
        shared::note_system_failure();
        return abandon_open(fd);
    }
    s->file.handle = fd;
    s->file.readable = true;
    s->file.writable = true;
    return s;
}

int stream_sync(stream* s) {
    if (s == nullptr) return -1;
    if (!shared::write_out(s->file)) return -1;
    if (syscalls().fsync(fd_of(*s)) != 0) {
        shared::mark_failed(s->file);
        return -1;
    }
    return 0;
}

int stream_start_writeback(stream* s) {
    if (s == nullptr || !shared::write_out(s->file)) return -1;
    if (syscalls().start_writeback(fd_of(*s)) != 0) {
        shared::mark_failed(s->file);
        return -1;
    }
    return 0;
}

const file_view* stream_view(stream* s) {
    if (s == nullptr || !s->file.readable) return nullptr;
    if (!s->view_tried) {
        s->view_tried = true;
        // Bytes read through the view pass no transfer of the stream: from
        // here on the file is asked of whenever its stamp or length is.
        posix::forget_opened_file_info(s);
        struct stat info;
        if (!shared::write_out(s->file) || syscalls().fstat(fd_of(*s), &info) != 0 || info.st_size <= 0 ||
            static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max())
            return nullptr;
        const auto length = static_cast<std::size_t>(info.st_size);
        void* bytes = syscalls().mmap(length, fd_of(*s));
        if (bytes == MAP_FAILED) return nullptr;
        posix::install_view_guard();
        s->view.bytes = static_cast<const unsigned char*>(bytes);
        s->view.length = length;
    }
    return s->view.bytes != nullptr ? &s->view : nullptr;
}

namespace posix {

bool opened_file_info(stream* s, struct stat& info) {
    if (s == nullptr || s->file.opened_length < 0) return false;
    info = s->opened;
    return true;
}

void forget_opened_file_info(stream* s) {
    if (s != nullptr) s->file.opened_length = -1;
}

}  // namespace posix

int stream_stamp(stream* s, file_stamp* stamp) {
    if (s == nullptr || stamp == nullptr || !shared::write_out(s->file)) return -1;
    struct stat info;
    if (!posix::opened_file_info(s, info) && syscalls().fstat(fd_of(*s), &info) != 0) {
        shared::note_system_failure();
        return -1;
    }
    *stamp = posix::stamp_of(info);
    return 0;
}

int stream_close(stream* s) {
    if (s == nullptr) return -1;
    shared::write_out(s->file);
    if (s->view.bytes != nullptr) syscalls().munmap(const_cast<unsigned char*>(s->view.bytes), s->view.length);
    // The close drops the sharing lock: an open file description lock goes
    // with the description's last descriptor, and every descriptor is
    // opened close-on-exec, in a program that starts no other. A close that
    // fails leaves the descriptor open or not (POSIX does not say); where it
    // is still open, the lock must not outlive the stream.
    if (syscalls().close(fd_of(*s)) != 0) {
        shared::mark_failed(s->file);
        posix::release_sharing_lock(fd_of(*s));
    }
    const bool ok = !s->file.failed;
    // Failing for an earlier failure, the close tells that one's cause.
    if (!ok) shared::note_failure(s->file.cause);
    shared::unregister_stream(s);
    delete s;
    return ok ? 0 : -1;
}

}  // namespace platform
