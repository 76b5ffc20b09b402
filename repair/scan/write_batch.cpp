/*
 * Gathers bytes in a fixed buffer that callers fill in place and that goes out when the next piece
 * would not fit.
 */
#include "repair/scan/write_batch.h"

#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"

namespace repair {

void batch_open(write_batch& batch, platform::stream* file, const char* path) {
    batch.file = file;
    batch.path = path;
    batch.used = 0;
}

std::uint8_t* batch_reserve(write_batch& batch, std::size_t size) {
    if (size > write_batch_size) fail_writing_because(batch.path, "It is more than the run writes at once.");
    // With 576 bytes left, a piece of 576 still fits and one of 577 flushes first.
    if (size > write_batch_size - batch.used) batch_flush(batch);
    std::uint8_t* room = batch.bytes + batch.used;
    batch.used += size;
    return room;
}

void batch_flush(write_batch& batch) {
    write_or_fail(batch.file, batch.bytes, batch.used, batch.path);
    batch.used = 0;
}

}  // namespace repair
