// The byte-exact buffering of a stream, the same on every platform: a
// 4096-byte buffer over the platform's file handle, and a sticky error flag,
// with the cause of the first failure, so that a failed read, write or seek
// is never lost.
//
// The buffer holds either bytes read ahead (fill > 0) or bytes waiting to be
// written (pending > 0), never both. file_offset is where the next transfer
// of the handle begins, so the stream's position is
// file_offset - (fill - next) + pending. A seek only sets file_offset: the
// handle's own position is moved there just before the next transfer, and
// only where it stands elsewhere, so a length taken by a seek to the end, a
// seek back to the start and a sequential read cost no seek of the handle.
//
// Each platform provides the four handle operations declared at the end;
// they leave the platform's own error (errno, GetLastError) in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"

namespace platform::shared {

inline constexpr std::size_t stream_buffer_size = 4096;

struct stream_buffer {
    std::intptr_t handle = -1;  // the platform's file handle
    bool readable = false;
    bool writable = false;
    bool failed = false;
    failure cause;  // of the first failure
    std::int64_t file_offset = 0;
    std::int64_t handle_offset = 0;  // where the handle's own position stands
    // The file's length as the platform learned it at the open, until the
    // stream first reads or writes: a seek to the end then needs no call.
    // -1 for none.
    std::int64_t opened_length = -1;
    std::size_t fill = 0;     // bytes read ahead into the buffer
    std::size_t next = 0;     // the next of them to hand out
    std::size_t pending = 0;  // bytes waiting to be written at file_offset
    unsigned char buffer[stream_buffer_size];
};

// What an open_shared mode asks for: "rb" reads, "r+b" reads and writes,
// "wb" writes to a file it creates or cuts to length 0. False for any other.
struct open_mode {
    bool readable = false;
    bool writable = false;
    bool create_and_cut = false;
};
bool parse_open_mode(const char* mode, open_mode& parsed);

// Sets the error flag, keeping `cause` when it is the stream's first
// failure, and notes `cause` for last_failure().
void mark_failed(stream_buffer& s, const failure& cause);
// The same with the platform's error as it stands.
void mark_failed(stream_buffer& s);

// Writes out the pending bytes. On failure they are dropped; the error flag
// keeps the loss.
bool write_out(stream_buffer& s);

// stream_seek, stream_tell, stream_read, stream_write and stream_failed of
// platform/file_services.h are this buffering's, on every platform.

// Provided by each platform: the buffer of a stream (nullptr for none).
stream_buffer* buffer_of(stream* s);
const stream_buffer* buffer_of(const stream* s);

// Provided by each platform. Transfers ask for at most 1 GiB at a time.
// Bytes read at the handle's position: the count, 0 at end of file, -1.
std::int64_t read_handle(std::intptr_t handle, void* buffer, std::size_t size);
// Bytes written at the handle's position: the count (never 0), or -1.
std::int64_t write_handle(std::intptr_t handle, const void* buffer, std::size_t size);
// Moves the handle's position to `position` from the start. False on failure.
bool seek_handle(std::intptr_t handle, std::int64_t position);
// The file's length. False on failure.
bool size_of_handle(std::intptr_t handle, std::int64_t& size);

}  // namespace platform::shared
