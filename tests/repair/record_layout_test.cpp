// The upload date that tells a 148-byte file record from a 146-byte one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "repair/formats/dir_layout.h"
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

// A .DIR's bytes judged in the pieces its reader happens to read: whole
// 148-byte records, 146-byte ones, single bytes, all at once. The verdict
// is the same however the bytes come.
TEST(RecordLayout, ADirReadsAs148BytesWhenEveryWhole148ByteRecordHoldsTheLongDate) {
    const auto dir_of = [](std::size_t records, std::size_t extra, std::size_t broken) {
        std::string bytes;
        for (std::size_t r = 0; r < records; ++r) {
            file_record record = dated(10, r == broken ? "12/31/19.9" : "12/31/1999");
            bytes.append(reinterpret_cast<const char*>(record.bytes), long_date_records.size);
        }
        bytes.append(extra, 'x');
        return bytes;
    };
    constexpr std::size_t none = 1000;
    struct dir_case {
        const char* name;
        std::string bytes;
        bool long_dates;
    };
    const dir_case cases[] = {
        {"three long records", dir_of(3, 0, none), true},
        {"and a part-record", dir_of(3, 100, none), true},
        {"one long record", dir_of(1, 0, none), true},
        {"the last record broken", dir_of(3, 0, 2), false},
        {"the first record broken", dir_of(3, 0, 0), false},
        {"147 bytes", dir_of(0, 147, none), false},
        {"empty", "", false},
    };
    for (const dir_case& c : cases) {
        for (const std::size_t piece : {std::size_t{148}, std::size_t{146}, std::size_t{1}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            long_date_reading reading;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
                const std::size_t size = std::min(piece, c.bytes.size() - at);
                judge_long_dates(reading, reinterpret_cast<const std::uint8_t*>(c.bytes.data() + at), size);
            }
            EXPECT_EQ(reads_as_long_dates(reading), c.long_dates);
        }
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
