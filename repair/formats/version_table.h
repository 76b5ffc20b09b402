// Which Renegade versions the repair knows, told by RENEGADE.EXE's size.
#pragma once

#include <cstdint>

namespace repair {

// Lines per description for a known RENEGADE.EXE size, or 0 for an unknown one.
std::uint8_t lines_for_exe_size(std::int32_t size);

}  // namespace repair
