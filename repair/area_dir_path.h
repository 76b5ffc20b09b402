// Where an area's .DIR lies, read from its area_record: the base name and
// the directory, as the scan and the record-layout probe both find them.
#pragma once

#include "repair/records.h"

namespace repair {

// Turns dir_name into a plain string in place and returns it.
const char* area_dir_name(area_record& area);

// The area's own directory (area_dir, turned into a plain string in place)
// when area_dir_flag is set, else `data_dir`.
const char* area_directory(area_record& area, const char* data_dir);

}  // namespace repair
