// Buffered, byte-exact reading and writing, seek and tell over a platform's
// file handle.
#include "platform/shared/buffered_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/file_services.h"
#include "platform/shared/failure_record.h"

namespace platform::shared {

namespace {

constexpr std::int64_t largest_position = std::numeric_limits<std::int32_t>::max();
// Larger transfers are split, so no single call asks for more than this.
constexpr std::size_t largest_transfer = std::size_t{1} << 30;

std::int64_t position_of(const stream_buffer& s) {
    return s.file_offset - static_cast<std::int64_t>(s.fill - s.next) + static_cast<std::int64_t>(s.pending);
}

// Moves the handle's position to file_offset, where the next transfer
// begins, unless it stands there already.
bool place_handle(stream_buffer& s) {
    if (s.handle_offset == s.file_offset) return true;
    if (!seek_handle(s.handle, s.file_offset)) {
        mark_failed(s);
        return false;
    }
    s.handle_offset = s.file_offset;
    return true;
}

// Transfers move the handle's position and the stream's alike.
void advance(stream_buffer& s, std::int64_t bytes) {
    s.file_offset += bytes;
    s.handle_offset = s.file_offset;
}

// Writes `size` bytes at file_offset; `done` counts what got there, also
// when it fails part-way.
bool write_bytes(stream_buffer& s, const unsigned char* data, std::size_t size, std::size_t& done) {
    done = 0;
    if (!place_handle(s)) return false;
    while (done < size) {
        const std::int64_t written = write_handle(s.handle, data + done, std::min(size - done, largest_transfer));
        if (written <= 0) {
            mark_failed(s);
            return false;
        }
        done += static_cast<std::size_t>(written);
        advance(s, written);
    }
    return true;
}

// Gives up the bytes read ahead: the next transfer begins at the stream's
// position.
void drop_read_ahead(stream_buffer& s) {
    if (s.fill == 0) return;
    s.file_offset = position_of(s);
    s.fill = 0;
    s.next = 0;
}

// The bytes of `count` items of `item_size`, limited to what a size_t holds.
std::size_t total_bytes(std::size_t item_size, std::size_t& count) {
    count = std::min(count, std::numeric_limits<std::size_t>::max() / item_size);
    return item_size * count;
}

}  // namespace

void mark_failed(stream_buffer& s, const failure& cause) {
    if (!s.failed) s.cause = cause;
    s.failed = true;
    note_failure(cause);
}

void mark_failed(stream_buffer& s) { mark_failed(s, system_failure()); }

bool parse_open_mode(const char* mode, open_mode& parsed) {
    if (std::strcmp(mode, "rb") == 0) {
        parsed = {true, false, false};
    } else if (std::strcmp(mode, "r+b") == 0) {
        parsed = {true, true, false};
    } else if (std::strcmp(mode, "wb") == 0) {
        parsed = {false, true, true};
    } else {
        return false;
    }
    return true;
}

bool write_out(stream_buffer& s) {
    if (s.pending == 0) return true;
    std::size_t done = 0;
    const bool ok = write_bytes(s, s.buffer, s.pending, done);
    s.pending = 0;
    return ok;
}

namespace {

int seek(stream_buffer& s, std::int32_t offset, int origin) {
    if (!write_out(s)) return -1;
    std::int64_t base = 0;
    if (origin == seek_current) {
        base = position_of(s);
    } else if (origin == seek_end && s.opened_length >= 0) {
        base = s.opened_length;
    } else if (origin == seek_end) {
        if (!size_of_handle(s.handle, base)) {
            mark_failed(s);
            return -1;
        }
    } else if (origin != seek_start) {
        mark_failed(s, {});
        return -1;
    }
    const std::int64_t target = base + offset;
    if (target < 0 || target > largest_position) {
        // Past the positions of a signed 32-bit offset: a file over 2 GiB.
        mark_failed(s, {target < 0 ? failure_cause::unknown : failure_cause::too_large});
        return -1;
    }
    // Within the bytes read ahead: only the cursor moves.
    const std::int64_t ahead_start = s.file_offset - static_cast<std::int64_t>(s.fill);
    if (s.fill > 0 && target >= ahead_start && target <= s.file_offset) {
        s.next = static_cast<std::size_t>(target - ahead_start);
        return 0;
    }
    s.file_offset = target;
    s.fill = 0;
    s.next = 0;
    return 0;
}

std::int32_t tell(const stream_buffer& s) {
    const std::int64_t position = position_of(s);
    if (position < 0 || position > largest_position) return -1;
    return static_cast<std::int32_t>(position);
}

std::size_t read(void* buffer, std::size_t item_size, std::size_t count, stream_buffer& s) {
    if (buffer == nullptr || item_size == 0 || count == 0) return 0;
    if (!s.readable) {
        mark_failed(s, {failure_cause::access_denied});
        return 0;
    }
    s.opened_length = -1;
    if (!write_out(s)) return 0;
    const std::size_t wanted = total_bytes(item_size, count);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < wanted) {
        if (s.next < s.fill) {
            const std::size_t part = std::min(s.fill - s.next, wanted - got);
            std::memcpy(out + got, s.buffer + s.next, part);
            s.next += part;
            got += part;
            continue;
        }
        // The buffer is spent: a large rest goes straight into the caller's
        // buffer, a small one through a refill.
        s.fill = 0;
        s.next = 0;
        const std::size_t rest = wanted - got;
        const bool direct = rest >= stream_buffer_size;
        unsigned char* target = direct ? out + got : s.buffer;
        if (!place_handle(s)) break;
        const std::int64_t n =
            read_handle(s.handle, target, direct ? std::min(rest, largest_transfer) : stream_buffer_size);
        if (n < 0) {
            mark_failed(s);
            break;
        }
        if (n == 0) break;  // end of file
        advance(s, n);
        if (direct) got += static_cast<std::size_t>(n);
        else s.fill = static_cast<std::size_t>(n);
    }
    return got / item_size;
}

std::size_t write(const void* buffer, std::size_t item_size, std::size_t count, stream_buffer& s) {
    if (buffer == nullptr || item_size == 0 || count == 0) return 0;
    if (!s.writable) {
        mark_failed(s, {failure_cause::access_denied});
        return 0;
    }
    s.opened_length = -1;
    drop_read_ahead(s);
    const std::size_t wanted = total_bytes(item_size, count);
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t taken = 0;      // bytes of this call copied or written
    std::size_t delivered = 0;  // bytes of this call known to have reached the file
    std::size_t buffered = 0;   // bytes of this call now in the buffer (its tail)
    while (taken < wanted) {
        const std::size_t rest = wanted - taken;
        if (s.pending == 0 && rest >= stream_buffer_size) {
            std::size_t done = 0;
            const bool ok = write_bytes(s, in + taken, rest, done);
            delivered += done;
            if (!ok) return delivered / item_size;
            taken += done;
            continue;
        }
        const std::size_t part = std::min(stream_buffer_size - s.pending, rest);
        std::memcpy(s.buffer + s.pending, in + taken, part);
        s.pending += part;
        taken += part;
        buffered += part;
        if (s.pending == stream_buffer_size) {
            if (!write_out(s)) return delivered / item_size;
            delivered += buffered;
            buffered = 0;
        }
    }
    return count;
}

}  // namespace

}  // namespace platform::shared

namespace platform {

int stream_seek(stream* s, std::int32_t offset, int origin) {
    shared::stream_buffer* buffer = shared::buffer_of(s);
    return buffer == nullptr ? -1 : shared::seek(*buffer, offset, origin);
}

std::int32_t stream_tell(stream* s) {
    const shared::stream_buffer* buffer = shared::buffer_of(s);
    return buffer == nullptr ? -1 : shared::tell(*buffer);
}

std::size_t stream_read(void* buffer, std::size_t item_size, std::size_t count, stream* s) {
    shared::stream_buffer* file = shared::buffer_of(s);
    return file == nullptr ? 0 : shared::read(buffer, item_size, count, *file);
}

std::size_t stream_write(const void* buffer, std::size_t item_size, std::size_t count, stream* s) {
    shared::stream_buffer* file = shared::buffer_of(s);
    return file == nullptr ? 0 : shared::write(buffer, item_size, count, *file);
}

bool stream_failed(const stream* s) {
    const shared::stream_buffer* buffer = shared::buffer_of(s);
    return buffer == nullptr || buffer->failed;
}

failure stream_failure(const stream* s) {
    const shared::stream_buffer* buffer = shared::buffer_of(s);
    return buffer == nullptr || !buffer->failed ? failure{} : buffer->cause;
}

}  // namespace platform
