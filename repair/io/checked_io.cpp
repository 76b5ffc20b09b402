/*
 * Wraps the file services' stream calls so that a failure turns into a message and an exit code at
 * the place where it happens. Opens end through fail_opening and its relatives; reads, seeks,
 * writes and closes end through fail_reading and fail_writing. The reason often comes from
 * platform::last_failure(), so a failed call has to be reported before another call can note a
 * newer failure. Two functions hand a failed open back as nullptr instead: open_or_note, which
 * also tells the caller what failed, and open_dir_if_there for a file that is not there.
 */
#include "repair/io/checked_io.h"

#include <cstring>

#include "repair/formats/text_buffer.h"
#include "repair/io/failure_words.h"
#include "repair/io/files_made.h"
#include "repair/io/run_ending.h"
#include "screen/screen.h"

namespace repair {

platform::failure failure_of(const platform::stream* file) {
    return platform::stream_failed(file) ? platform::stream_failure(file) : platform::last_failure();
}

namespace {

// A file the run would make, refused where it does not exist yet: it is
// its folder that may not be written, and the reason says so, naming the
// folder where that fits on the row (the path is on the row above).
[[noreturn]] void fail_making_in_folder(const char* path) {
    // The fixed words of the longer message take 50 columns: 54 characters less the 4 of "%.*s". A
    // folder of up to 29 characters is therefore named, and one of 30 gets the general wording.
    constexpr int row_width = 79;  // the message area leaves the last column blank
    constexpr char named[] = "The folder \"%.*s\" cannot be written: access is denied.";
    // The folder is all of the path before the name, so its length is the name's offset; 0 means a
    // bare name in the current folder.
    const auto folder_length = static_cast<int>(path_name_offset(path));
    path_buffer words;
    if (folder_length == 0) {
        format_message(words, "The current folder cannot be written: access is denied.");
    } else if (folder_length + static_cast<int>(sizeof named) - 1 - 4 <= row_width) {
        format_message(words, named, folder_length, path);
    } else {
        format_message(words, "Its folder cannot be written: access is denied.");
    }
    screen::show_message(path, screen::message_open_error, exit_open_failed, words.text);
    platform::end_program(exit_open_failed);  // not reached: mode 3 ends the program
}

}  // namespace

platform::stream* open_or_note(const char* path, const char* mode, int sharing, call_kind& kind,
                               platform::failure& failure) {
    platform::stream* file = platform::open_shared(path, mode, sharing);
    if (file == nullptr) {
        // Taken before the existence test below, which is itself a call that can fail and replace
        // the last failure noted.
        failure = platform::last_failure();
        // All three must hold for the folder to be blamed: a new file was to be written, access
        // was denied, and no file of that name is there. Where the file does exist, the refusal
        // concerns the file itself and stays a plain open error.
        const bool made_in_folder = std::strcmp(mode, "wb") == 0 &&
                                    failure.cause == platform::failure_cause::access_denied &&
                                    platform::file_access(path, platform::access_exists) != 0;
        kind = made_in_folder ? call_kind::make : call_kind::open;
        return nullptr;
    }
    // Noted only once the open has succeeded, so that a file the run could not open is not among
    // those deleted at its end. The mode is compared whole: a file opened with any other mode
    // string is not noted.
    if (std::strcmp(mode, "wb") == 0) note_file_made(path);
    return file;
}

platform::stream* open_or_fail(const char* path, const char* mode, int sharing) {
    call_kind kind = call_kind::open;
    platform::failure failure;
    platform::stream* file = open_or_note(path, mode, sharing, kind, failure);
    // The empty words make fail_call take its reason from the failure that open_or_note filled in.
    if (file == nullptr) fail_call(path, kind, failure, "");
    return file;
}

void fail_call(const char* path, call_kind kind, const platform::failure& failure, const char* words) {
    // Null and empty words both mean that the reason comes from the failure.
    const bool own_words = words != nullptr && words[0] != '\0';
    switch (kind) {
        // The cases need no break, since each ends in a call that does not return. This one uses
        // neither the words nor the failure, because its message already gives denied access as
        // the reason.
        case call_kind::make:
            fail_making_in_folder(path);
        case call_kind::open:
            if (own_words) fail_opening_because(path, words);
            fail_opening(path, failure);
        case call_kind::read:
            if (own_words) fail_reading_because(path, words);
            fail_reading(path, failure);
        case call_kind::write:
            if (own_words) fail_writing_because(path, words);
            fail_writing(path, failure);
    }
    platform::end_program(exit_failed);  // not reached: every ending above ends the program
}

void fail_opening(const char* path, const platform::failure& failure) {
    path_buffer words;
    failure_words(failure, words);
    fail_opening_because(path, words.text);
}

void fail_opening_because(const char* path, const char* reason) {
    screen::show_message(path, screen::message_open_error, exit_open_failed, reason);
    platform::end_program(exit_open_failed);  // not reached: mode 3 ends the program
}

platform::stream* open_dir_if_there(const char* path, const char* mode, int sharing) {
    platform::stream* file = platform::open_shared(path, mode, sharing);
    if (file != nullptr) return file;
    // Only a file that is not found counts as absent. Denied access or a file in use still ends
    // the run, so a caller cannot take an unreadable .DIR for a missing one.
    const platform::failure failure = platform::last_failure();
    if (failure.cause != platform::failure_cause::not_found) fail_opening(path, failure);
    return nullptr;
}

platform::stream* open_dir_or_fail(const char* path, const char* mode, int sharing) {
    platform::stream* file = open_dir_if_there(path, mode, sharing);
    // Renegade keeps an area without files as an empty .DIR; a missing one is
    // most often an area made by hand, or a .DIR deleted with its files.
    if (file == nullptr) fail_opening_because(path, "An area without files needs an empty .DIR of this name.");
    return file;
}

void stamp_or_fail(platform::stream* file, platform::file_stamp& stamp, const char* path) {
    if (platform::stream_stamp(file, &stamp) != 0) fail_reading(path);
}

std::int32_t file_length(platform::stream* file, const char* path) {
    // The position is saved first and restored after the jump to the end. With the stream at 128
    // in a file of 1000 bytes, 1000 is returned and the next read still starts at 128. A negative
    // position is an error and is never used as a length.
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
    // The whole size is asked for as one item, so the result is 1 only when every byte arrived; a
    // partial read gives no count to go by.
    const bool whole = platform::stream_read(buffer, size, 1, file) == 1;
    // The stream's failure is looked at before the shortness, so that a disk or network error is
    // not reported as a file that ended early.
    if (platform::stream_failed(file)) fail_reading(path, platform::stream_failure(file));
    // Short with no failure: the file ended before the length taken of it.
    if (!whole) fail_reading_because(path, ended_early_words);
}

void write_or_fail(platform::stream* file, const void* buffer, std::size_t size, const char* path) {
    // Nothing to write is a success; without this return, the test for one whole item written
    // would be asked about an item of no bytes.
    if (size == 0) return;
    if (platform::stream_write(buffer, size, 1, file) != 1 || platform::stream_failed(file))
        fail_writing(path, failure_of(file));
}

void sync_or_fail(platform::stream* file, const char* path) {
    if (platform::stream_sync(file) != 0) fail_writing(path, failure_of(file));
}

void close_written_or_fail(platform::stream* file, const char* path) {
    // The close can be where buffered bytes first fail to go out, so its failure is reported as a
    // write error, unlike that of close_or_fail.
    if (platform::stream_close(file) != 0) fail_writing(path);
}

void close_and_stamp_or_fail(platform::stream* file, platform::file_stamp& stamp, const char* path) {
    platform::file_stamp written;
    // The open stream is stamped first, while it still surely refers to the file written; after
    // the close only the path is left to go by.
    stamp_or_fail(file, written, path);
    close_written_or_fail(file, path);
    if (platform::file_stamp_after_close(path, written, &stamp) != 0) fail_reading(path);
    // Device, inode and size must agree, but a modification time that differs is accepted. The
    // caller gets the stamp taken by path, not the one of the open stream.
    if (stamp.device == written.device && stamp.inode == written.inode && stamp.size == written.size) return;
    path_buffer reason;
    format_message(reason, "Changed during the run: \"%s\"", path);
    end_before_replacing(reason.text);
}

void sync_and_close_or_fail(platform::stream* file, const char* path) {
    sync_or_fail(file, path);
    close_written_or_fail(file, path);
}

void close_or_fail(platform::stream* file, const char* path) {
    if (platform::stream_close(file) != 0) fail_reading(path);
}

platform::file_stamp stamp_if_there(const path_buffer& path) {
    platform::file_stamp stamp;
    // A missing file returns the stamp as it was constructed, which callers can tell from that of
    // a file that is there.
    if (platform::file_access(path.text, platform::access_exists) != 0) return stamp;
    if (platform::file_stamp_of(path.text, &stamp) != 0) fail_reading(path.text);
    return stamp;
}

void stamp_directory_of(const path_buffer& path, platform::file_stamp& stamp) {
    path_buffer directory = path;
    const std::size_t name_offset = path_name_offset(path.text);
    // Cutting the name off a bare file name would leave an empty path, so "." stands for the
    // current folder there.
    replace_tail(directory, name_offset, name_offset == 0 ? "." : "");
    if (platform::file_stamp_of(directory.text, &stamp) != 0) fail_reading(path.text);
}

void disk_spelling_of(const path_buffer& path, path_buffer& on_disk) {
    char name[platform::search_name_size];
    if (platform::disk_name_of(path.text, name, sizeof name) != 0) fail_reading(path.text);
    on_disk = path;
    // Only the name is replaced; the folder part keeps the caller's spelling.
    replace_tail(on_disk, path_name_offset(path.text), name);
}

}  // namespace repair
