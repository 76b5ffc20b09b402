#include "repair/io/checked_io.h"

#include <cstring>

#include "repair/io/files_made.h"
#include "repair/io/run_ending.h"
#include "screen/screen.h"

namespace repair {

platform::stream* open_or_fail(const char* path, const char* mode, int sharing) {
    platform::stream* file = platform::open_shared(path, mode, sharing);
    if (file == nullptr) screen::show_message(path, screen::message_open_error, exit_open_failed);
    if (std::strcmp(mode, "wb") == 0) note_file_made(path);
    return file;
}

void stamp_or_fail(platform::stream* file, platform::file_stamp& stamp, const char* path) {
    if (platform::stream_stamp(file, &stamp) != 0) fail_reading(path);
}

std::int32_t file_length(platform::stream* file, const char* path) {
    const std::int32_t position = platform::stream_tell(file);
    if (position < 0 || platform::stream_seek(file, 0, platform::seek_end) != 0) fail_reading(path);
    const std::int32_t length = platform::stream_tell(file);
    if (length < 0 || platform::stream_seek(file, position, platform::seek_start) != 0) fail_reading(path);
    return length;
}

void seek_or_fail(platform::stream* file, std::int32_t offset, const char* path) {
    if (platform::stream_seek(file, offset, platform::seek_start) != 0) fail_reading(path);
}

void read_or_fail(platform::stream* file, void* buffer, std::size_t size, const char* path) {
    if (size == 0) return;
    if (platform::stream_read(buffer, size, 1, file) != 1 || platform::stream_failed(file)) fail_reading(path);
}

void write_or_fail(platform::stream* file, const void* buffer, std::size_t size, const char* path) {
    if (size == 0) return;
    if (platform::stream_write(buffer, size, 1, file) != 1 || platform::stream_failed(file)) fail_writing(path);
}

void sync_or_fail(platform::stream* file, const char* path) {
    if (platform::stream_sync(file) != 0) fail_writing(path);
}

void close_written_or_fail(platform::stream* file, const char* path) {
    if (platform::stream_close(file) != 0) fail_writing(path);
}

void sync_and_close_or_fail(platform::stream* file, const char* path) {
    sync_or_fail(file, path);
    close_written_or_fail(file, path);
}

void close_or_fail(platform::stream* file, const char* path) {
    if (platform::stream_close(file) != 0) fail_reading(path);
}

}  // namespace repair
