// Streams: open_shared with its sharing lock, buffered byte-exact reading and
// writing, seek, tell, sync, close, and the registry of open streams that
// program end closes.
//
// A stream's buffer holds either bytes read ahead (fill > 0) or bytes waiting
// to be written (pending > 0), never both. file_offset is where the
// descriptor's own offset stands, so the stream's position is
// file_offset - (fill - next) + pending. Sharing is a non-blocking flock on
// the open file description: shared for deny none, exclusive for deny read
// and write.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/directory_spellings.h"
#include "platform/posix/file_stamp.h"
#include "platform/posix/file_view.h"
#include "platform/posix/host_path.h"
#include "platform/posix/streams.h"
#include "platform/posix/syscalls.h"

namespace platform {

inline constexpr std::size_t stream_buffer_size = 4096;

struct stream {
    int fd = -1;
    bool readable = false;
    bool writable = false;
    bool failed = false;
    std::int64_t file_offset = 0;
    std::size_t fill = 0;     // bytes read ahead into the buffer
    std::size_t next = 0;     // the next of them to hand out
    std::size_t pending = 0;  // bytes waiting to be written at file_offset
    file_view view;              // the mapped file, once stream_view has made it
    bool view_tried = false;
    stream* previous = nullptr;  // the registry, in opening order
    stream* following = nullptr;
    unsigned char buffer[stream_buffer_size];
};

namespace {

using posix::syscalls;

constexpr std::int64_t largest_position = std::numeric_limits<std::int32_t>::max();
// Larger transfers are split, so no single call asks for more than this.
constexpr std::size_t largest_transfer = std::size_t{1} << 30;

stream* first_open = nullptr;
stream* last_open = nullptr;

void register_stream(stream* s) {
    s->previous = last_open;
    if (last_open != nullptr) last_open->following = s;
    else first_open = s;
    last_open = s;
}

void unregister_stream(stream* s) {
    if (s->previous != nullptr) s->previous->following = s->following;
    else first_open = s->following;
    if (s->following != nullptr) s->following->previous = s->previous;
    else last_open = s->previous;
}

std::int64_t position_of(const stream& s) {
    return s.file_offset - static_cast<std::int64_t>(s.fill - s.next) + static_cast<std::int64_t>(s.pending);
}

// Writes `size` bytes at the descriptor's offset; `done` counts what got
// there, also when it fails part-way.
bool write_bytes(stream& s, const unsigned char* data, std::size_t size, std::size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t written = syscalls().write(s.fd, data + done, std::min(size - done, largest_transfer));
        if (written <= 0) {
            if (written == 0) errno = EIO;
            s.failed = true;
            return false;
        }
        done += static_cast<std::size_t>(written);
        s.file_offset += written;
    }
    return true;
}

// Writes out the pending bytes. On failure they are dropped; the error flag
// keeps the loss.
bool write_out(stream& s) {
    if (s.pending == 0) return true;
    std::size_t done = 0;
    const bool ok = write_bytes(s, s.buffer, s.pending, done);
    s.pending = 0;
    return ok;
}

// Gives up the bytes read ahead, moving the descriptor back to the stream's
// position.
bool drop_read_ahead(stream& s) {
    if (s.fill == 0) return true;
    if (s.next != s.fill) {
        const std::int64_t position = position_of(s);
        if (syscalls().lseek(s.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
            s.failed = true;
            return false;
        }
        s.file_offset = position;
    }
    s.fill = 0;
    s.next = 0;
    return true;
}

// The bytes of `count` items of `item_size`, limited to what a size_t holds.
std::size_t total_bytes(std::size_t item_size, std::size_t& count) {
    count = std::min(count, std::numeric_limits<std::size_t>::max() / item_size);
    return item_size * count;
}

// Closes a descriptor that did not become a stream, keeping the errno that
// made the open fail.
stream* abandon_open(int fd) {
    const int error = errno;
    syscalls().close(fd);
    errno = error;
    return nullptr;
}

struct open_mode {
    int access = 0;
    bool readable = false;
    bool writable = false;
    bool create_and_cut = false;
};

bool parse_mode(const char* mode, open_mode& parsed) {
    if (std::strcmp(mode, "rb") == 0) {
        parsed = {O_RDONLY, true, false, false};
    } else if (std::strcmp(mode, "r+b") == 0) {
        parsed = {O_RDWR, true, true, false};
    } else if (std::strcmp(mode, "wb") == 0) {
        parsed = {O_WRONLY, false, true, true};
    } else {
        return false;
    }
    return true;
}

bool lock_for(int sharing, int& operation) {
    if (sharing == deny_none) operation = LOCK_SH;
    else if (sharing == deny_read_write) operation = LOCK_EX;
    else return false;
    return true;
}

}  // namespace

stream* open_shared(const char* path, const char* mode, int sharing) {
    open_mode parsed;
    int lock = 0;
    if (path == nullptr || mode == nullptr || !parse_mode(mode, parsed) || !lock_for(sharing, lock)) {
        errno = EINVAL;
        return nullptr;
    }
    while (*path == ' ' || *path == '\t') ++path;
    std::string host;
    if (!posix::host_path_of(path, host)) return nullptr;

    // "wb" opens without O_TRUNC: a file that another program holds locked
    // must not be emptied, so the cut waits until the lock is ours.
    const int flags = parsed.access | O_CLOEXEC | (parsed.create_and_cut ? O_CREAT : 0);
    const int fd = syscalls().open(host.c_str(), flags, 0666);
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
    if (syscalls().flock(fd, lock | LOCK_NB) != 0) return abandon_open(fd);
    // A file that is empty already (one just created) needs no cut.
    if (parsed.create_and_cut && info.st_size != 0 && syscalls().ftruncate(fd, 0) != 0) return abandon_open(fd);

    stream* s = new (std::nothrow) stream;
    if (s == nullptr) {
        errno = ENOMEM;
        return abandon_open(fd);
    }
    s->fd = fd;
    s->readable = parsed.readable;
    s->writable = parsed.writable;
    register_stream(s);
    return s;
}

int stream_seek(stream* s, std::int32_t offset, int origin) {
    if (s == nullptr) return -1;
    if (!write_out(*s)) return -1;
    std::int64_t base = 0;
    if (origin == seek_current) {
        base = position_of(*s);
    } else if (origin == seek_end) {
        struct stat info;
        if (syscalls().fstat(s->fd, &info) != 0) {
            s->failed = true;
            return -1;
        }
        base = info.st_size;
    } else if (origin != seek_start) {
        s->failed = true;
        return -1;
    }
    const std::int64_t target = base + offset;
    if (target < 0 || target > largest_position) {
        s->failed = true;
        return -1;
    }
    // Within the bytes read ahead: only the cursor moves.
    const std::int64_t ahead_start = s->file_offset - static_cast<std::int64_t>(s->fill);
    if (s->fill > 0 && target >= ahead_start && target <= s->file_offset) {
        s->next = static_cast<std::size_t>(target - ahead_start);
        return 0;
    }
    if (syscalls().lseek(s->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        s->failed = true;
        return -1;
    }
    s->file_offset = target;
    s->fill = 0;
    s->next = 0;
    return 0;
}

std::int32_t stream_tell(stream* s) {
    if (s == nullptr) return -1;
    const std::int64_t position = position_of(*s);
    if (position < 0 || position > largest_position) return -1;
    return static_cast<std::int32_t>(position);
}

std::size_t stream_read(void* buffer, std::size_t item_size, std::size_t count, stream* s) {
    if (s == nullptr || buffer == nullptr || item_size == 0 || count == 0) return 0;
    if (!s->readable) {
        s->failed = true;
        errno = EBADF;
        return 0;
    }
    if (!write_out(*s)) return 0;
    const std::size_t wanted = total_bytes(item_size, count);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < wanted) {
        if (s->next < s->fill) {
            const std::size_t part = std::min(s->fill - s->next, wanted - got);
            std::memcpy(out + got, s->buffer + s->next, part);
            s->next += part;
            got += part;
            continue;
        }
        // The buffer is spent: a large rest goes straight into the caller's
        // buffer, a small one through a refill.
        s->fill = 0;
        s->next = 0;
        const std::size_t rest = wanted - got;
        const bool direct = rest >= stream_buffer_size;
        unsigned char* target = direct ? out + got : s->buffer;
        const ssize_t n =
            syscalls().read(s->fd, target, direct ? std::min(rest, largest_transfer) : stream_buffer_size);
        if (n < 0) {
            s->failed = true;
            break;
        }
        if (n == 0) break;  // end of file
        s->file_offset += n;
        if (direct) got += static_cast<std::size_t>(n);
        else s->fill = static_cast<std::size_t>(n);
    }
    return got / item_size;
}

std::size_t stream_write(const void* buffer, std::size_t item_size, std::size_t count, stream* s) {
    if (s == nullptr || buffer == nullptr || item_size == 0 || count == 0) return 0;
    if (!s->writable) {
        s->failed = true;
        errno = EBADF;
        return 0;
    }
    if (!drop_read_ahead(*s)) return 0;
    const std::size_t wanted = total_bytes(item_size, count);
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t taken = 0;      // bytes of this call copied or written
    std::size_t delivered = 0;  // bytes of this call known to have reached the file
    std::size_t buffered = 0;   // bytes of this call now in the buffer (its tail)
    while (taken < wanted) {
        const std::size_t rest = wanted - taken;
        if (s->pending == 0 && rest >= stream_buffer_size) {
            std::size_t done = 0;
            const bool ok = write_bytes(*s, in + taken, rest, done);
            delivered += done;
            if (!ok) return delivered / item_size;
            taken += done;
            continue;
        }
        const std::size_t part = std::min(stream_buffer_size - s->pending, rest);
        std::memcpy(s->buffer + s->pending, in + taken, part);
        s->pending += part;
        taken += part;
        buffered += part;
        if (s->pending == stream_buffer_size) {
            if (!write_out(*s)) return delivered / item_size;
            delivered += buffered;
            buffered = 0;
        }
    }
    return count;
}

int stream_sync(stream* s) {
    if (s == nullptr) return -1;
    if (!write_out(*s)) return -1;
    if (syscalls().fsync(s->fd) != 0) {
        s->failed = true;
        return -1;
    }
    return 0;
}

int stream_start_writeback(stream* s) {
    if (s == nullptr || !write_out(*s)) return -1;
    if (syscalls().start_writeback(s->fd) != 0) {
        s->failed = true;
        return -1;
    }
    return 0;
}

const file_view* stream_view(stream* s) {
    if (s == nullptr || !s->readable) return nullptr;
    if (!s->view_tried) {
        s->view_tried = true;
        struct stat info;
        if (!write_out(*s) || syscalls().fstat(s->fd, &info) != 0 || info.st_size <= 0 ||
            static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max())
            return nullptr;
        const auto length = static_cast<std::size_t>(info.st_size);
        void* bytes = syscalls().mmap(length, s->fd);
        if (bytes == MAP_FAILED) return nullptr;
        posix::install_view_guard();
        s->view.bytes = static_cast<const unsigned char*>(bytes);
        s->view.length = length;
    }
    return s->view.bytes != nullptr ? &s->view : nullptr;
}

int stream_stamp(stream* s, file_stamp* stamp) {
    if (s == nullptr || stamp == nullptr || !write_out(*s)) return -1;
    struct stat info;
    if (syscalls().fstat(s->fd, &info) != 0) return -1;
    *stamp = posix::stamp_of(info);
    return 0;
}

bool stream_failed(const stream* s) { return s == nullptr || s->failed; }

int stream_close(stream* s) {
    if (s == nullptr) return -1;
    bool ok = write_out(*s);
    if (s->view.bytes != nullptr) syscalls().munmap(const_cast<unsigned char*>(s->view.bytes), s->view.length);
    syscalls().flock(s->fd, LOCK_UN);
    if (syscalls().close(s->fd) != 0) ok = false;
    ok = ok && !s->failed;
    unregister_stream(s);
    delete s;
    return ok ? 0 : -1;
}

namespace posix {

void close_all_streams() {
    while (first_open != nullptr) stream_close(first_open);
}

}  // namespace posix

}  // namespace platform
