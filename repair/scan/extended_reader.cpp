/*
 * Fetches byte ranges of an open file by one of two routes, fixed when the reader is made: a copy
 * out of the mapping, or a seek and a read on the stream.
 */
#include "repair/scan/extended_reader.h"

#include "repair/io/checked_io.h"
#include "repair/io/failure_words.h"
#include "repair/io/run_ending.h"

namespace repair {

extended_reader extended_reader_of(platform::stream* file, const path_buffer& path) {
    extended_reader reader;
    reader.file = file;
    reader.path = path;
    reader.length = file_length(file, path.text);
    reader.view = platform::stream_view(file);
    return reader;
}

void extended_read(const extended_reader& reader, std::int64_t offset, std::uint8_t* bytes, std::size_t size) {
    if (reader.view != nullptr) {
        if (platform::view_copy(reader.view, offset, bytes, size) != 0) {
            // A page that could not be read: the disk, or a file cut short
            // by another program since it was mapped.
            const platform::failure failure = platform::last_failure();
            // The failure is saved before the stamp call, which could replace it. A 100-byte block
            // at offset 1000 needs 1100 bytes, so a size of 1050 now means the file was cut short.
            platform::file_stamp now;
            if (platform::stream_stamp(reader.file, &now) == 0 && now.size < offset + static_cast<std::int64_t>(size))
                fail_reading_because(reader.path.text, ended_early_words);
            fail_reading(reader.path.text, failure);
        }
        return;
    }
    // Offsets lie inside a file whose length fits std::int32_t, so the cast loses nothing.
    seek_or_fail(reader.file, static_cast<std::int32_t>(offset), reader.path.text);
    read_or_fail(reader.file, bytes, size, reader.path.text);
}

}  // namespace repair
