// Offsets and widths of Renegade's data records, as the sample generator
// writes them and as its expectation reads them. Kept apart from the repair
// code on purpose: the expectation of a correct repair must not share its
// record definitions with the program it checks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sample {

// RENEGADE.DAT: the data directory is a pstring at offset 0.
inline constexpr std::size_t data_dir_field_width = 41;

// FBASES.DAT: one area record per file area.
inline constexpr std::size_t area_record_size = 237;
inline constexpr std::size_t area_name_offset = 0;
inline constexpr std::size_t area_name_width = 41;
inline constexpr std::size_t dir_name_offset = 41;
inline constexpr std::size_t dir_name_width = 13;
inline constexpr std::size_t area_dir_offset = 54;
inline constexpr std::size_t area_dir_width = 109;
inline constexpr std::size_t area_flags_offset = 163;
inline constexpr std::uint8_t area_dir_flag = 4;

// An area's .DIR: one file record per file. The 10-05-94 and 05-11-96
// structures' record of 146 bytes, whose constants these are; the builds
// from 1999 on have a 10-character upload date at offset 120 (8 before), so
// that everything after it lies 2 bytes further on.
inline constexpr std::size_t file_record_size = 146;
inline constexpr std::size_t file_name_width = 131;
inline constexpr std::size_t desc_index_offset = 131;
inline constexpr std::int32_t no_description = -1;
inline constexpr std::size_t upload_date_offset = 120;

struct record_layout {
    std::size_t record_size;
    std::size_t desc_index_offset;
    std::size_t date_length;  // characters of the upload date

    bool operator==(const record_layout&) const = default;
};
inline constexpr record_layout layout_146{file_record_size, desc_index_offset, 8};
inline constexpr record_layout layout_148{148, 133, 10};

// EXTENDED.DAT: blocks of lines_per_desc lines of 51 bytes.
inline constexpr std::size_t description_line_size = 51;

static_assert(dir_name_offset + dir_name_width == area_dir_offset);
static_assert(area_dir_offset + area_dir_width == area_flags_offset);
static_assert(desc_index_offset + 4 + 11 == file_record_size);
static_assert(layout_148.desc_index_offset + 4 + 11 == layout_148.record_size);
static_assert(upload_date_offset + 1 + layout_148.date_length + 2 == layout_148.desc_index_offset);
static_assert(upload_date_offset + 1 + layout_146.date_length + 2 == layout_146.desc_index_offset);

inline std::size_t block_size(int lines_per_desc) {
    return static_cast<std::size_t>(lines_per_desc) * description_line_size;
}

inline std::int32_t read_le32(const std::uint8_t* at) {
    const std::uint32_t value = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
                                std::uint32_t{at[3]} << 24;
    return static_cast<std::int32_t>(value);
}

inline void write_le32(std::uint8_t* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace sample
