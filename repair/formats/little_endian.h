// Little-endian numbers in byte buffers, as Renegade's records and the swap
// journal store them.
#pragma once

#include <cstdint>

namespace repair {

inline std::uint32_t get_le32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

inline std::uint64_t get_le64(const std::uint8_t* at) {
    return std::uint64_t{get_le32(at)} | std::uint64_t{get_le32(at + 4)} << 32;
}

inline void put_le32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void put_le64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace repair
