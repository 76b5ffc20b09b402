// The description blocks' file as the scan reads it: EXTENDED.DAT, or the
// file a check reads in its place (check_sources.h), mapped where it can be
// so that a block costs no system call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"

namespace repair {

struct extended_reader {
    platform::stream* file = nullptr;
    // The file mapped; nullptr where it cannot be, and blocks are read
    // through the stream.
    const platform::file_view* view = nullptr;
    path_buffer path;
    std::int32_t length = 0;
};

// The open `file`, named `path`, with its length and its mapping.
extended_reader extended_reader_of(platform::stream* file, const path_buffer& path);

// Reads `size` bytes at `offset`, which lie inside the file. A failure ends
// the run, naming the file.
void extended_read(const extended_reader& reader, std::int64_t offset, std::uint8_t* bytes, std::size_t size);

// Starts loading `size` bytes at `offset` of a mapped file into the caches,
// for an extended_read of them soon after; nothing where the file is read
// through the stream. Only a hint: it never fails.
inline void extended_prefetch(const extended_reader& reader, std::int64_t offset, std::size_t size) {
    if (reader.view != nullptr) platform::view_prefetch(reader.view, offset, size);
}

}  // namespace repair
