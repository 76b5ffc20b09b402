// The walk over FBASES.DAT's areas for the passes that look at every .DIR
// before anything is written: the record-layout probe and the linked-file
// checks.
#pragma once

#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/area_paths.h"
#include "repair/formats/board_paths.h"
#include "repair/formats/records.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/checked_io.h"

namespace repair {

// An area as the walk meets it.
struct area_entry {
    std::int32_t number;          // in FBASES.DAT, from 1
    const area_record& area;       // its record, dir_name and area_dir made plain strings
    const area_file_paths& files;  // its .DIR, as the scan opens it, and the .NEW and .OLD beside it
};

// Calls `visit(entry)` for each area, in the order of FBASES.DAT (opened
// deny none, and closed when every area was visited).
template <typename Visit>
void for_each_area_dir(const board_paths& board, Visit&& visit) {
    const path_buffer& fbases_path = board.fbases;
    platform::stream* fbases = open_or_fail(fbases_path.text, "rb", platform::deny_none);
    const std::uint32_t area_count = whole_area_records(file_length(fbases, fbases_path.text));
    area_record area;
    for (std::uint32_t index = 0; index < area_count; ++index) {
        read_or_fail(fbases, area.bytes, area_record_size, fbases_path.text);
        const char* dir_name = area_dir_name(area);
        const area_file_paths files = area_files_of(area, dir_name, board);
        visit(area_entry{static_cast<std::int32_t>(index + 1), area, files});
    }
    close_or_fail(fbases, fbases_path.text);
}

}  // namespace repair
