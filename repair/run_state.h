// The one record of the run, shared by the driver, the area scan and the file
// replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_services.h"
#include "repair/path_buffer.h"
#include "repair/records.h"

namespace repair {

// An area's .DIR as the scan left it. With a .NEW written (has_new), the pair
// is swapped; without one (an empty .DIR), it is only checked for changes, as
// a record added meanwhile would point into the old EXTENDED.DAT.
struct area_files {
    path_buffer dir_path;            // directory + base name + ".DIR"
    std::size_t extension_offset;    // where ".DIR" starts
    platform::file_stamp stamp;      // the .DIR when its scan began
    platform::file_stamp directory;  // the directory holding it: with the name, which entry it is
    bool has_new;
};

struct run_state {
    char data_dir[data_dir_width] = {};  // at most 40 characters, used as a plain prefix
    std::uint8_t lines_per_desc = 9;
    std::int32_t area_count = 0;         // whole records of FBASES.DAT
    std::int32_t files_processed = 0;
    std::int32_t files_described = 0;
    std::int32_t next_block = 0;         // number of the next block of extended.new
    std::int32_t removed_bytes = 0;      // old EXTENDED.DAT length minus extended.new length

    platform::stream* fbases = nullptr;
    platform::stream* extended = nullptr;
    platform::stream* extended_new = nullptr;

    platform::file_stamp extended_stamp;  // EXTENDED.DAT when it was opened
    std::vector<area_files> areas;        // every .DIR the scan read, in scan order
};

}  // namespace repair
