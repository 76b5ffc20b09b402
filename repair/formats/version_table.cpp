/*
 * Maps an executable's size to its lines per description by an exact match in a short table: 85216
 * gives 4, but 85217 gives 0.
 */
#include "repair/formats/version_table.h"

namespace repair {
namespace {

struct known_version {
    std::int32_t exe_size;
    std::uint8_t lines_per_desc;
};

constexpr known_version version_table[] = {
    {85216, 4}, {85744, 9}, {86304, 9}, {86784, 9}, {87376, 9}, {90528, 9}, {92032, 9},
};

}  // namespace

std::uint8_t lines_for_exe_size(std::int32_t size) {
    for (const known_version& version : version_table)
        if (version.exe_size == size) return version.lines_per_desc;
    return 0;
}

}  // namespace repair
