/*
 * Builds an area's paths from its record, turning the name fields into C strings inside the record
 * itself. That turn suits only a freshly read field: done twice, it would take the first character
 * for a length byte.
 */
#include "repair/formats/area_paths.h"

#include <cstring>

#include "repair/formats/pstring.h"

namespace repair {

std::string_view area_name_of(const area_record& area) {
    return pstring_view(area.bytes + area_name_offset, area_name_width);
}

const char* area_dir_name(area_record& area) {
    pstring_to_c(area.bytes + dir_name_offset, dir_name_width);
    return reinterpret_cast<const char*>(area.bytes + dir_name_offset);
}

const char* area_directory(area_record& area, const char* data_dir) {
    if (!has_area_dir(area)) return data_dir;
    pstring_to_c(area.bytes + area_dir_offset, area_dir_width);
    return reinterpret_cast<const char*>(area.bytes + area_dir_offset);
}

void area_dir_path(path_buffer& dir_path, area_record& area, const char* dir_name, const char* data_dir) {
    join_path(dir_path, {area_directory(area, data_dir), dir_name, ".DIR"});
}

path_buffer beside_dir(const path_buffer& dir_path, const char* extension) {
    path_buffer path = dir_path;
    // For "C:\BBS\MAIN.DIR", 15 characters, the offset is 11, so ".NEW" replaces just the last
    // four.
    replace_tail(path, std::strlen(path.text) - std::strlen(".DIR"), extension);
    return path;
}

}  // namespace repair
