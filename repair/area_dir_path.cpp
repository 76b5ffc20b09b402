#include "repair/area_dir_path.h"

#include "repair/pstring.h"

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

}  // namespace repair
