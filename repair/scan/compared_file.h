// A file a check compares with (check_sources.h names which), read in step
// with what the scan makes of the file it reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"

namespace repair {

// A compared file, opened deny none and read from its start.
struct compared_file {
    platform::stream* file = nullptr;  // nullptr: there is no such file
    path_buffer path;
    std::int32_t length = 0;           // 0 when there is none
    std::int32_t position = 0;
};

// Opens the file at `path`; one that is not there is left closed, one that
// is there but will not open ends the run as any failed open does.
void compared_open(compared_file& compared, const path_buffer& path);

// Compares `made` with the compared file's next `size` bytes; false when
// they differ. Past its end is a difference.
bool compared_next(compared_file& compared, const void* made, std::size_t size);

// True when the compared file holds no more than was compared: its length
// is the length of what a repair makes.
bool compared_all(const compared_file& compared);

void compared_close(compared_file& compared);

}  // namespace repair
