// Block cleaning and Renegade's length-prefixed strings, on in-memory bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "repair/formats/block_cleaning.h"
#include "repair/formats/pstring.h"
#include "repair/formats/records.h"
#include "repair/formats/version_table.h"
#include "repair/run/command_line.h"

namespace repair {
namespace {

using block_bytes = std::vector<std::uint8_t>;

// A block from line texts; "" is an empty line. Every line's unused bytes
// carry old text, as real files do.
block_bytes make_block(const std::vector<std::string>& lines) {
    // The fill of 'x' is what makes a missed or a needless zeroing show: a line that is cleaned
    // goes from 'x' to 0, and one that is kept still holds its 'x' bytes.
    block_bytes block(lines.size() * description_line_size, 'x');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::uint8_t* line = block.data() + i * description_line_size;
        // Each text must fit in description_line_size - 1 bytes, since neither the length byte nor
        // the copy below is bounded here. For "" the length byte becomes 0 and the 'x' bytes after
        // it stay.
        line[0] = static_cast<std::uint8_t>(lines[i].size());
        std::memcpy(line + 1, lines[i].data(), lines[i].size());
    }
    return block;
}

// The block with every byte from line `first_zero_line` on set to zero.
block_bytes zeroed_from(block_bytes block, std::size_t first_zero_line) {
    // The block is a copy, so the caller's own stays as it was. With first_zero_line equal to the
    // number of lines the range is empty and nothing changes; a larger value would start past the
    // end.
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(first_zero_line * description_line_size), block.end(), 0);
    return block;
}

struct cleaning_case {
    const char* name;
    std::vector<std::string> lines;
    std::size_t first_zero_line;  // == lines.size(): the block stays as read
};

TEST(CleanBlock, ZeroesFromTheFirstEmptyLineAfterTheFirst) {
    // Lines count from 0. An empty first line ends nothing, so that case expects 9, the whole
    // block kept; with empty lines at 2 and 4, the earlier one decides.
    const std::vector<cleaning_case> cases = {
        {"second line empty", {"one", "", "three", "four", "five", "six", "seven", "eight", "nine"}, 1},
        {"only the last empty", {"1", "2", "3", "4", "5", "6", "7", "8", ""}, 8},
        {"first line empty", {"", "two", "three", "four", "five", "six", "seven", "eight", "nine"}, 9},
        {"no empty line, 9 lines", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, 9},
        {"no empty line, 4 lines", {"1", "2", "3", "4"}, 4},
        {"empty third line, 4 lines", {"1", "2", "", "4"}, 2},
        {"two empty lines", {"1", "2", "", "4", "", "6", "7", "8", "9"}, 2},
    };
    for (const cleaning_case& c : cases) {
        block_bytes block = make_block(c.lines);
        // Taken before the call, because clean_block works on the block in place.
        const block_bytes expected = zeroed_from(block, c.first_zero_line);
        // A repair that changes no block may leave EXTENDED.DAT as it is.
        const bool changed = expected != block;
        EXPECT_EQ(clean_block(block.data(), static_cast<std::uint8_t>(c.lines.size())), changed) << c.name;
        EXPECT_EQ(block, expected) << c.name;
    }
}

TEST(CleanBlock, ZeroLengthByteCountsAsEmptyWhateverItsCharactersHold) {
    block_bytes block = make_block({"one", "two", "three", "four"});
    block[2 * description_line_size] = 0;  // "three" stays in the character bytes
    const block_bytes expected = zeroed_from(block, 2);
    EXPECT_TRUE(clean_block(block.data(), 4));
    EXPECT_EQ(block, expected);
}

TEST(CleanBlock, ABlockAlreadyZeroFromItsFirstEmptyLineComesThroughUnchanged) {
    const block_bytes clean = zeroed_from(make_block({"1", "2", "", "4"}), 2);
    block_bytes block = clean;
    EXPECT_FALSE(clean_block(block.data(), 4));
    EXPECT_EQ(block, clean);
}

TEST(CleanBlock, AByteLeftInTheLastPlaceOfTheBlockIsAChange) {
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"1", "2", "", "4"}, {"1", "2", "", "4", "5", "6", "7", "8", "9"}}) {
        block_bytes block = zeroed_from(make_block(lines), 2);
        block.back() = 'x';
        const block_bytes expected = zeroed_from(block, 2);
        EXPECT_TRUE(clean_block(block.data(), static_cast<std::uint8_t>(lines.size()))) << lines.size() << " lines";
        EXPECT_EQ(block, expected) << lines.size() << " lines";
    }
}

TEST(CleanBlock, NeverLooksPastTheBlock) {
    // A 4-line block followed by an "empty line" that belongs to the next block.
    block_bytes bytes = make_block({"1", "2", "3", "4", ""});
    const block_bytes expected = bytes;
    // The buffer holds five lines but the call is told of four. Were the fifth line's zero length
    // byte read as this block's, its 'x' bytes would be zeroed and the comparison below would
    // fail.
    clean_block(bytes.data(), 4);
    EXPECT_EQ(bytes, expected);
}

TEST(PstringToC, MovesTheCountedCharactersAndTerminates) {
    // The five characters move down one place over the length byte, and the zero lands at index 5,
    // where the 'O' was. The two 'z' bytes show that nothing after the terminator is written.
    std::uint8_t field[8] = {5, 'H', 'E', 'L', 'L', 'O', 'z', 'z'};
    EXPECT_EQ(pstring_to_c(field, sizeof field), 5u);
    const std::uint8_t expected[8] = {'H', 'E', 'L', 'L', 'O', 0, 'z', 'z'};
    EXPECT_EQ(0, std::memcmp(field, expected, sizeof field));
}

TEST(PstringToC, EmptyFullAndOverlongFields) {
    std::uint8_t empty[4] = {0, 'a', 'b', 'c'};
    EXPECT_EQ(pstring_to_c(empty, 4), 0u);
    EXPECT_EQ(empty[0], 0);

    // A full field still has room for its terminator: the characters move to 0 to 2, and the zero
    // takes index 3, the field's last byte.
    std::uint8_t full[4] = {3, 'a', 'b', 'c'};
    EXPECT_EQ(pstring_to_c(full, 4), 3u);
    EXPECT_STREQ(reinterpret_cast<char*>(full), "abc");

    // The guard bytes stand for whatever follows the field in its record.
    std::uint8_t record[6] = {200, 'a', 'b', 'c', 'G', 'G'};
    // The length byte says 200, but a field of 4 bytes holds at most 3 characters, so the count is
    // cut to 3.
    EXPECT_EQ(pstring_to_c(record, 4), 3u);
    EXPECT_STREQ(reinterpret_cast<char*>(record), "abc");
    EXPECT_EQ(record[4], 'G');
    EXPECT_EQ(record[5], 'G');
}

TEST(PstringCopy, EndsAtTheFirstZeroAndAtTheField) {
    std::uint8_t name[file_name_width] = {};
    name[0] = 12;
    // memcpy with a count, as a string copy would stop at the zero in the middle. The length byte
    // says 12, yet the text ends after "AB".
    std::memcpy(name + 1, "AB\0CDEFGHIJK", 12);
    char text[file_name_width];
    pstring_copy(name, sizeof name, text, sizeof text);
    EXPECT_STREQ(text, "AB");

    // A length of 250 is cut to the 4 characters that the field holds.
    std::uint8_t overlong[5] = {250, 'W', 'X', 'Y', 'Z'};
    pstring_copy(overlong, sizeof overlong, text, sizeof text);
    EXPECT_STREQ(text, "WXYZ");

    char small[3];
    // Now the destination sets the limit: 3 bytes take two characters and the terminator. The
    // field is read a second time, so the copy must leave its source as it was.
    pstring_copy(overlong, sizeof overlong, small, sizeof small);
    EXPECT_STREQ(small, "WX");
}

TEST(FileRecord, DescIndexIsLittleEndianAtOffset131Or133) {
    for (const auto& [layout, offset] : {std::pair{short_date_records, 131u}, std::pair{long_date_records, 133u}}) {
        file_record record{};
        set_desc_index(record.bytes, layout, -1);
        // -1 is 0xFF in all four bytes, which shows that the whole field is written; the next
        // value, with four different bytes, shows their order.
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(record.bytes[offset + i], 0xFF);
        set_desc_index(record.bytes, layout, 0x01020304);
        EXPECT_EQ(record.bytes[offset], 0x04);
        EXPECT_EQ(record.bytes[offset + 3], 0x01);
        EXPECT_EQ(desc_index(record.bytes, layout), 0x01020304);
    }
    // 612 / 3 is 204 bytes for 4 lines and 1377 / 3 is 459 for 9: 51 bytes a line in both.
    EXPECT_EQ(block_size(4) * 3, 612u);
    EXPECT_EQ(block_size(9) * 3, 1377u);
}

TEST(VersionGate, KnownSizesAndForceArguments) {
    EXPECT_EQ(lines_for_exe_size(85216), 4);
    for (std::int32_t size : {85744, 86304, 86784, 87376, 90528, 92032}) EXPECT_EQ(lines_for_exe_size(size), 9);
    // Only an exact size counts: 85217 is one more than a known size and 92031 one less, and both
    // give 0, as do zero and a negative size.
    for (std::int32_t size : {85217, 0, -1, 92031}) EXPECT_EQ(lines_for_exe_size(size), 0);

    for (const char* force : {"//F", "//f", "/F", "/f", "-F", "-f", "--force", "--FORCE"})
        EXPECT_TRUE(is_force_argument(force)) << force;
    // The whole argument must match, so a doubled letter, a trailing blank or a single dash before
    // "force" is refused, and a null pointer is answered with false. The list's type is spelled
    // out because it cannot be deduced from string literals mixed with nullptr.
    for (const char* other : std::initializer_list<const char*>{"", "F", "/G", "X", "//FF", "-force", "/F ", nullptr})
        EXPECT_FALSE(is_force_argument(other)) << (other ? other : "(none)");
}

}  // namespace
}  // namespace repair
