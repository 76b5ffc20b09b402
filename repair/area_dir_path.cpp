/*
 * Derives the paths around an area's .DIR from its record and asks the platform for the
 * directory's stamp and the name's spelling on disk. The returned name pointers point into the
 * record, so they last only as long as its bytes.
 */
#include "repair/area_dir_path.h"

#include <cstring>

#include "repair/pstring.h"
#include "repair/run_failure.h"

namespace repair {

const char* area_dir_name(area_record& area) {
    pstring_to_c(area.bytes + dir_name_offset, dir_name_width);
    return reinterpret_cast<const char*>(area.bytes + dir_name_offset);
}

const char* area_directory(area_record& area, const char* data_dir) {
    if (!has_area_dir(area)) return data_dir;
    pstring_to_c(area.bytes + area_dir_offset, area_dir_width);
    return reinterpret_cast<const char*>(area.bytes + area_dir_offset);
}

path_buffer beside_dir(const path_buffer& dir_path, const char* extension) {
    path_buffer path = dir_path;
    // The path must end in a four-character extension: "data/AB.DIR" has length 11, so the tail
    // from 7 is replaced, giving "data/AB.NEW".
    replace_tail(path, std::strlen(path.text) - std::strlen(".DIR"), extension);
    return path;
}

void stamp_directory_of(const path_buffer& path, platform::file_stamp& stamp) {
    path_buffer directory = path;
    const std::size_t name_offset = path_name_offset(path.text);
    // A bare file name has no directory part, so "." stands for the current directory.
    replace_tail(directory, name_offset, name_offset == 0 ? "." : "");
    if (platform::file_stamp_of(directory.text, &stamp) != 0) fail_reading(path.text);
}

void disk_spelling_of(const path_buffer& path, path_buffer& on_disk) {
    char name[platform::search_name_size];
    if (platform::disk_name_of(path.text, name, sizeof name) != 0) fail_reading(path.text);
    on_disk = path;
    replace_tail(on_disk, path_name_offset(path.text), name);
}

}  // namespace repair
