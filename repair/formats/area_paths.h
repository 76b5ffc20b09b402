// Where an area's .DIR lies, read from its area_record: the base name and
// the directory, and the .NEW and .OLD beside it, as every pass that opens
// an area's files builds their paths.
#pragma once

#include <string_view>

#include "repair/formats/records.h"
#include "repair/formats/text_buffer.h"

namespace repair {

// The area's name, its bytes as FBASES.DAT holds them.
std::string_view area_name_of(const area_record& area);

// Turns dir_name into a plain string in place and returns it.
const char* area_dir_name(area_record& area);

// The area's own directory (area_dir, turned into a plain string in place)
// when area_dir_flag is set, else `data_dir`.
const char* area_directory(area_record& area, const char* data_dir);

// The path of the area's .DIR: its directory, `dir_name` (from
// area_dir_name) and ".DIR".
void area_dir_path(path_buffer& dir_path, area_record& area, const char* dir_name, const char* data_dir);

// The file beside an area's .DIR with another extension (".NEW", ".OLD"):
// `dir_path` with its ".DIR" replaced.
path_buffer beside_dir(const path_buffer& dir_path, const char* extension);

}  // namespace repair
