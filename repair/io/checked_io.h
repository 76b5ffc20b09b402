// Checked stream I/O: opening a file, and a read, write, seek, sync or close
// that fails ends the run before anything is replaced, naming the file; and
// records read in large chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/run_ending.h"

namespace repair {

// Why a call on the stream failed: the cause its error flag keeps, which a
// later failure of another call does not replace, else the one the file
// services noted last.
platform::failure failure_of(const platform::stream* file);

// Opens the path with open_shared. When that fails, "Error opening "<path>"."
// is shown and the program ends with exit code 5: it never returns a failed
// stream. A file opened "wb" is the run's own, and goes again if the run
// ends before its swap (repair/io/files_made.h). A "wb" open refused where
// the file is not there names the folder that cannot be written.
platform::stream* open_or_fail(const char* path, const char* mode, int sharing);

// Which kind of call on a file failed, for the words of the run's end: an
// open, the open of a new file where its folder may not be written, a read
// (a seek too) or a write (a sync and the close of a written file too).
enum class call_kind { open, make, read, write };

// Opens as open_or_fail does, but a failure returns nullptr, with what
// failed in `kind` and `failure`, for the caller to end the run with
// fail_call.
platform::stream* open_or_note(const char* path, const char* mode, int sharing, call_kind& kind,
                               platform::failure& failure);

// Ends the run as the checked call of `kind` on `path` does when it fails:
// the opens with exit code 5, the reads and writes with 255. `words`, where
// not empty, are the run's own for why, in place of `failure`'s.
[[noreturn]] void fail_call(const char* path, call_kind kind, const platform::failure& failure, const char* words);
// Gives the new file `made` (just opened "wb" at `made_path`) the owner,
// group and mode of the live file `live` at `live_path` whose place it is
// to take (platform::stream_take_owner_and_mode). Where this run may not
// give it that owner or group, the run ends before anything is replaced,
// naming the live file and who owns it, and saying who can run the repair;
// any other failure is a write error of the new file.
void take_owner_and_mode_or_fail(platform::stream* made, const char* made_path, platform::stream* live,
                                 const char* live_path);
// "Error opening "<path>".", with the reason (by default the one the file
// services noted last) on the row below, and the program ends with exit
// code 5.
[[noreturn]] void fail_opening(const char* path, const platform::failure& failure = platform::last_failure());
// The same with the run's own words on the row below.
[[noreturn]] void fail_opening_because(const char* path, const char* reason);

// Opens an area's .DIR with open_shared, for a scan that goes on without it:
// nullptr where there is no such file; any other failure ends the run as
// open_or_fail does.
platform::stream* open_dir_if_there(const char* path, const char* mode, int sharing);
// The same for the repair, which cannot go on without it: a .DIR that is not
// there ends the run with "Error opening", saying what the area needs.
platform::stream* open_dir_or_fail(const char* path, const char* mode, int sharing);

// The stamp of the stream's file; a failure is a read error.
void stamp_or_fail(platform::stream* file, platform::file_stamp& stamp, const char* path);

// The stream's length in bytes; its position is unchanged.
std::int32_t file_length(platform::stream* file, const char* path);

void seek_or_fail(platform::stream* file, std::int32_t offset, const char* path);
// Reads exactly `size` bytes.
void read_or_fail(platform::stream* file, void* buffer, std::size_t size, const char* path);
void write_or_fail(platform::stream* file, const void* buffer, std::size_t size, const char* path);
// Writes the file out to stable storage.
void sync_or_fail(platform::stream* file, const char* path);
// Closes a written file; a failure to write it out counts as a write failure.
void close_written_or_fail(platform::stream* file, const char* path);
// Closes a written file as close_written_or_fail does, then takes its stamp
// by path: a file server may set the modification time only once the
// writes reach it (cifs reports the time from before the writes until the
// file is closed), so the stamp of the open stream would not be the one the
// file keeps. A path that no longer names the file the stream wrote (its
// device and inode, where the host tells them by path), at the length
// written, ends the run as a file changed during it.
void close_and_stamp_or_fail(platform::stream* file, platform::file_stamp& stamp, const char* path);
// Writes the file out to stable storage, then closes it.
void sync_and_close_or_fail(platform::stream* file, const char* path);
// Closes a file that was only read.
void close_or_fail(platform::stream* file, const char* path);

// The stamp of the file at `path`, or the stamp of all zeros when there is
// no such file; a failure to stamp one that is there is a read error.
platform::file_stamp stamp_if_there(const path_buffer& path);

// The stamp of the directory that holds the file at `path`; a failure is a
// read error of the file.
void stamp_directory_of(const path_buffer& path, platform::file_stamp& stamp);

// The file's path with its name spelled as on disk; a failure is a read
// error of the file.
void disk_spelling_of(const path_buffer& path, path_buffer& on_disk);

// Reads `whole_records` records of `record_size` bytes from the stream's
// position on, as many at a time as `buffer` (`buffer_size` bytes) holds,
// and calls `visit_batch(records, count)` for each such read, the records
// side by side, until it returns false. With `interruptible`, a requested
// interrupt ends the run before each read (stop_if_interrupted).
template <typename VisitBatch>
void read_record_batches(platform::stream* file, const char* path, std::size_t record_size, std::size_t whole_records,
                         std::uint8_t* buffer, std::size_t buffer_size, bool interruptible, VisitBatch&& visit_batch) {
    const std::size_t records_per_read = buffer_size / record_size;
    for (std::size_t done = 0; done < whole_records;) {
        if (interruptible) stop_if_interrupted();
        const std::size_t count = std::min(records_per_read, whole_records - done);
        read_or_fail(file, buffer, count * record_size, path);
        if (!visit_batch(static_cast<const std::uint8_t*>(buffer), count)) return;
        done += count;
    }
}

// The same, calling `visit(record)` for each record in order until it
// returns false.
template <typename Visit>
void read_records(platform::stream* file, const char* path, std::size_t record_size, std::size_t whole_records,
                  std::uint8_t* buffer, std::size_t buffer_size, bool interruptible, Visit&& visit) {
    read_record_batches(file, path, record_size, whole_records, buffer, buffer_size, interruptible,
                        [&](const std::uint8_t* records, std::size_t count) {
                            for (std::size_t i = 0; i < count; ++i)
                                if (!visit(records + i * record_size)) return false;
                            return true;
                        });
}

}  // namespace repair
