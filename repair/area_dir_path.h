// Where an area's .DIR lies, read from its area_record: the base name and
// the directory, as the scan and the record-layout probe both find them.
#pragma once

#include <cstdint>

#include "platform/file_services.h"
#include "repair/data_files.h"
#include "repair/path_buffer.h"
#include "repair/records.h"

namespace repair {

// Turns dir_name into a plain string in place and returns it.
const char* area_dir_name(area_record& area);

// The area's own directory (area_dir, turned into a plain string in place)
// when area_dir_flag is set, else `data_dir`.
const char* area_directory(area_record& area, const char* data_dir);

// The file beside an area's .DIR with another extension (".NEW", ".OLD"):
// `dir_path` with its ".DIR" replaced.
path_buffer beside_dir(const path_buffer& dir_path, const char* extension);

// The stamp of the directory that holds the path's file; a failure is a
// read error of the file.
void stamp_directory_of(const path_buffer& path, platform::file_stamp& stamp);

// The file's path with its name spelled as on disk; a failure is a read
// error of the file.
void disk_spelling_of(const path_buffer& path, path_buffer& on_disk);

// Calls `visit(dir_path)` with the path of each area's .DIR, as the scan
// opens it, in the order of FBASES.DAT (opened deny none, and closed when
// every area was visited). For the passes that look at every .DIR before
// anything is written.
template <typename Visit>
void for_each_area_dir(const char* data_dir, Visit&& visit) {
    path_buffer fbases_path;
    join_path(fbases_path, {data_dir, "FBASES.DAT"});
    platform::stream* fbases = open_or_fail(fbases_path.text, "rb", platform::deny_none);
    // A partial record at the end does not count, as in the scan.
    const auto area_count = static_cast<std::uint32_t>(file_length(fbases, fbases_path.text)) / area_record_size;
    area_record area;
    for (std::uint32_t index = 0; index < area_count; ++index) {
        read_or_fail(fbases, area.bytes, area_record_size, fbases_path.text);
        const char* dir_name = area_dir_name(area);
        path_buffer dir_path;
        join_path(dir_path, {area_directory(area, data_dir), dir_name, ".DIR"});
        visit(dir_path);
    }
    close_or_fail(fbases, fbases_path.text);
}

}  // namespace repair
