// Renegade's data records as fixed-size byte blocks, with the offsets and
// widths of the fields the repair uses. All numbers are little-endian; the
// files have no header, magic number or checksum.
#pragma once

#include <cstddef>
#include <cstdint>

#include "repair/formats/little_endian.h"

namespace repair {

// FBASES.DAT: one area_record per file area. Never written.
inline constexpr std::size_t area_record_size = 237;
inline constexpr std::size_t area_name_offset = 0;   // pstring: the area's name
inline constexpr std::size_t area_name_width = 41;
inline constexpr std::size_t dir_name_offset = 41;   // pstring: base name of the area's .DIR
inline constexpr std::size_t dir_name_width = 13;
inline constexpr std::size_t area_dir_offset = 54;   // pstring: the area's own directory
inline constexpr std::size_t area_dir_width = 109;
inline constexpr std::size_t area_flags_offset = 163;
inline constexpr std::uint8_t area_dir_flag = 4;     // set: the .DIR lies in area_dir

// An area's .DIR (and the .NEW and .OLD beside it): one file record per
// file, of one of two layouts, a property of the run. Renegade's builds from
// 1999 on widened the upload date at offset 120 from string[8] to
// string[10], which moves everything after it 2 bytes on, desc_index
// included; every version the size table knows uses 146 bytes.
struct file_record_layout {
    std::size_t size;               // bytes of one record
    std::size_t desc_index_offset;  // signed 32-bit block number
};
inline constexpr file_record_layout short_date_records{146, 131};  // the 10-05-94 and 05-11-96 structures
inline constexpr file_record_layout long_date_records{148, 133};   // the builds from 1999 on
inline constexpr std::size_t max_file_record_size = 148;
inline constexpr std::size_t file_name_offset = 0;   // pstring: the file's name
inline constexpr std::size_t file_name_width = 131;  // the span before desc_index in either layout
inline constexpr std::size_t upload_date_offset = 120;  // pstring: the upload date
inline constexpr std::size_t long_date_length = 10;     // "MM/DD/YYYY"
inline constexpr std::int32_t no_description = -1;

// EXTENDED.DAT: description blocks of lines_per_desc lines of 51 bytes.
inline constexpr std::size_t description_line_size = 51;  // pstring of at most 50 characters
inline constexpr std::size_t max_lines_per_desc = 9;
inline constexpr std::size_t max_block_size = max_lines_per_desc * description_line_size;

// RENEGADE.DAT: the data directory is the first field.
inline constexpr std::size_t data_dir_width = 41;

struct area_record {
    std::uint8_t bytes[area_record_size];
};

// The whole area records in a FBASES.DAT of `length` bytes: a partial
// record at the end does not count.
inline std::uint32_t whole_area_records(std::int32_t length) {
    return static_cast<std::uint32_t>(length) / area_record_size;
}
// Room for one record of either layout.
struct file_record {
    std::uint8_t bytes[max_file_record_size];
};
static_assert(sizeof(area_record) == 237);
static_assert(short_date_records.desc_index_offset + 4 + 11 == short_date_records.size);
static_assert(long_date_records.desc_index_offset + 4 + 11 == long_date_records.size);
static_assert(long_date_records.size <= max_file_record_size && short_date_records.size <= max_file_record_size);
static_assert(file_name_width <= short_date_records.desc_index_offset);
static_assert(upload_date_offset + 1 + long_date_length <= long_date_records.desc_index_offset);
static_assert(area_flags_offset < area_record_size);

// A signed 32-bit field (desc_index).
inline std::int32_t read_le32(const std::uint8_t* bytes) { return static_cast<std::int32_t>(get_le32(bytes)); }

inline void write_le32(std::uint8_t* bytes, std::int32_t value) { put_le32(bytes, static_cast<std::uint32_t>(value)); }

inline std::int32_t desc_index(const std::uint8_t* record, const file_record_layout& layout) {
    return read_le32(record + layout.desc_index_offset);
}
inline void set_desc_index(std::uint8_t* record, const file_record_layout& layout, std::int32_t index) {
    write_le32(record + layout.desc_index_offset, index);
}

inline bool has_area_dir(const area_record& area) {
    return (area.bytes[area_flags_offset] & area_dir_flag) != 0;
}

// Byte size of one description block.
inline std::size_t block_size(std::uint8_t lines_per_desc) {
    return std::size_t{lines_per_desc} * description_line_size;
}

// Bytes of `blocks` whole description blocks: the length of the repaired
// EXTENDED.DAT, whose blocks the scan numbers from 0 without a gap. The
// repair's figures and the check's alike take it from here.
inline std::int64_t blocks_length(std::int32_t blocks, std::uint8_t lines_per_desc) {
    return std::int64_t{blocks} * static_cast<std::int64_t>(block_size(lines_per_desc));
}

}  // namespace repair
