// The upload date that tells a 148-byte file record from a 146-byte one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "repair/board/record_layout_probe.h"
#include "repair/formats/records.h"

namespace repair {
namespace {

// A record of blanks whose upload date field holds `length` and `text`.
file_record dated(std::uint8_t length, const std::string& text) {
    file_record record;
    std::memset(record.bytes, ' ', sizeof record.bytes);
    record.bytes[upload_date_offset] = length;
    std::memcpy(record.bytes + upload_date_offset + 1, text.data(), text.size());
    return record;
}

TEST(RecordLayout, ALongDateIsTenDigitsSlashesOrDashes) {
    struct date_case {
        std::uint8_t length;
        std::string text;
        bool long_date;
    };
    const date_case cases[] = {
        {10, "12/31/1999", true},
        {10, "01-02-2026", true},
        {10, "0000000000", true},
        {10, "//////////", true},
        {8, "12/31/99", false},       // the 146-byte record's date
        {10, "12/31/199 ", false},    // a blank in the last place
        {10, "12.31.1999", false},
        {10, "A2/31/1999", false},    // the first place
        {11, "12/31/19999", false},
        {0, "", false},
        {10, std::string("12/31/199\0", 10), false},
    };
    for (const date_case& c : cases) {
        const file_record record = dated(c.length, c.text);
        EXPECT_EQ(holds_long_date(record.bytes), c.long_date) << int{c.length} << " \"" << c.text << "\"";
    }
}

TEST(RecordLayout, TheTwoLayoutsDifferOnlyAfterTheDate) {
    EXPECT_EQ(short_date_records.size, 146u);
    EXPECT_EQ(long_date_records.size, 148u);
    EXPECT_EQ(long_date_records.desc_index_offset - short_date_records.desc_index_offset,
              long_date_records.size - short_date_records.size);
    EXPECT_EQ(upload_date_offset + 1 + 8, short_date_records.desc_index_offset - 2);  // numeric date between
    EXPECT_EQ(upload_date_offset + 1 + long_date_length, long_date_records.desc_index_offset - 2);
}

}  // namespace
}  // namespace repair
