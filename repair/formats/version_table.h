// Which Renegade versions the repair knows, told by RENEGADE.EXE's size, and
// the force argument that lets it run on any other.
#pragma once

#include <cstdint>

namespace repair {

// Lines per description for a known RENEGADE.EXE size, or 0 for an unknown one.
std::uint8_t lines_for_exe_size(std::int32_t size);

// "//F", "/F", "-F" and "--force", in either letter case.
bool is_force_argument(const char* argument);

}  // namespace repair
