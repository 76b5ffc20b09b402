/*
 * Tells a .DIR's layout from its upload dates, with the state between pieces kept in
 * long_date_reading. Pieces must come in file order, because a record's start is worked out from
 * the running byte count, and one failing record settles the answer.
 */
#include "repair/formats/dir_layout.h"

#include <algorithm>
#include <cstring>

namespace repair {
namespace {

bool is_date_character(std::uint8_t c) { return (c >= '0' && c <= '9') || c == '/' || c == '-'; }

}  // namespace

bool holds_long_date(const std::uint8_t* record) {
    const std::uint8_t* date = record + upload_date_offset;
    if (date[0] != long_date_length) return false;
    for (std::size_t i = 1; i <= long_date_length; ++i)
        if (!is_date_character(date[i])) return false;
    return true;
}

void judge_long_dates(long_date_reading& reading, const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t record_size = long_date_records.size;
    while (size > 0 && reading.every_record_long) {
        // After 200 bytes this is 52: the piece goes on inside the second record, which still
        // lacks 96 bytes.
        const auto at = static_cast<std::size_t>(reading.bytes_read % record_size);
        std::size_t taken = 0;
        if (at == 0 && size >= record_size) {
            // A whole record in the piece: judged where it lies.
            reading.every_record_long = holds_long_date(bytes);
            taken = record_size;
        } else {
            taken = std::min(record_size - at, size);
            std::memcpy(reading.cut_record + at, bytes, taken);
            if (at + taken == record_size) reading.every_record_long = holds_long_date(reading.cut_record);
        }
        bytes += taken;
        size -= taken;
        reading.bytes_read += static_cast<std::int64_t>(taken);
    }
}

bool reads_as_long_dates(const long_date_reading& reading) {
    // The flag starts out true and a partial record is never judged, so without the length test a
    // file of 147 bytes would pass.
    return reading.every_record_long && reading.bytes_read >= static_cast<std::int64_t>(long_date_records.size);
}

}  // namespace repair
