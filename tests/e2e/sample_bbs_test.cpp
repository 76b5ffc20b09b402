// The sample-BBS generator and its repair expectation, which every
// end-to-end repair test takes as the truth: the trees it writes have
// Renegade's layout and a real BBS's untidiness, and the expectation follows
// the repair's rules on a tree made by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "tests/e2e/sample_tree.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using sample::bytes;
using ::testing::IsEmpty;

// The first byte holds the length and the text follows it, so whatever lies after the text in the
// field is left out. The caller must make sure that the length byte and as many bytes as it counts
// are readable.
std::string pstring(const std::uint8_t* field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); }

std::string upper(std::string text) {
    // Names may hold bytes above 127. Where char is signed these are negative, and toupper is
    // undefined for them without the cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(sample_bbs, same_options_write_the_same_tree_and_another_seed_another) {
    temp_dir temp;
    sample::sample_options options;
    const sample::sample_bbs first = make_sample(temp.path() / "a", options);
    const sample::sample_bbs second = make_sample(temp.path() / "b", options);
    options.seed = 2;
    const sample::sample_bbs third = make_sample(temp.path() / "c", options);

    // The generator returns the tree in memory as well as writing it. This compares the two, so
    // the other tests can work on the files map without reading the disk.
    EXPECT_EQ(read_tree(first.root), first.files);
    // The trees differ only where the root's own path is stored.
    for (const std::string& name : {first.extended_file, first.areas[0].dir_file})
        EXPECT_EQ(first.bytes_of(name), second.bytes_of(name)) << name;
    EXPECT_NE(first.bytes_of(first.extended_file), third.bytes_of(third.extended_file));
}

TEST(sample_bbs, tree_has_renegade_layout_and_a_used_bbs_untidiness) {
    temp_dir temp;
    sample::sample_options options;
    options.areas = 20;
    options.files = 600;
    options.own_dir_areas = 3;
    options.empty_areas = 2;
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);

    EXPECT_EQ(bbs.bytes_of(bbs.exe_file).size(), 92032u);
    const bytes& dat = bbs.bytes_of(bbs.dat_file);
    // Stops the test on a short file, because the next lines read the field through a raw pointer
    // and an index taken from its length byte.
    ASSERT_GE(dat.size(), sample::data_dir_field_width);
    EXPECT_EQ(pstring(dat.data()), (bbs.root / "DATA").string() + "/");
    // The index is that of the first byte after the text: with a length of 10 the text fills bytes
    // 1 to 10 and byte 11 is looked at.
    EXPECT_NE(dat[1 + dat[0]], 0) << "old text follows the data directory";

    const bytes& fbases = bbs.bytes_of(bbs.fbases_file);
    // An ASSERT, because the loop steps through this buffer with raw pointers, one record for each
    // area.
    ASSERT_EQ(fbases.size(), 20 * sample::area_record_size);
    std::set<std::string> names;
    int own = 0, empty = 0, records = 0;
    for (std::size_t a = 0; a < bbs.areas.size(); ++a) {
        const std::uint8_t* area = fbases.data() + a * sample::area_record_size;
        const std::string dir_name = pstring(area + sample::dir_name_offset);
        SCOPED_TRACE(dir_name);
        EXPECT_EQ(dir_name, bbs.areas[a].dir_name);
        EXPECT_EQ(dir_name, upper(dir_name));
        EXPECT_LE(dir_name.size(), 8u);
        // insert reports false for a name already in the set, so two areas that differ only in
        // case count as a clash too.
        EXPECT_TRUE(names.insert(upper(dir_name)).second) << "two areas named alike";
        EXPECT_NE(area[sample::dir_name_offset + 1 + dir_name.size()], 0) << "old text follows the name";
        // This flag bit decides where the area's .DIR lies: set, in a folder of its own under
        // AREAS, whose path the record then holds with a closing slash; clear, in DATA.
        const bool own_dir = (area[sample::area_flags_offset] & sample::area_dir_flag) != 0;
        EXPECT_EQ(own_dir, bbs.areas[a].own_dir);
        if (own_dir) {
            ++own;
            EXPECT_EQ(pstring(area + sample::area_dir_offset), (bbs.root / "AREAS" / dir_name).string() + "/");
            EXPECT_EQ(bbs.areas[a].dir_file, "AREAS/" + dir_name + "/" + dir_name + ".DIR");
        } else {
            EXPECT_EQ(bbs.areas[a].dir_file, "DATA/" + dir_name + ".DIR");
        }
        const bytes& dir = bbs.bytes_of(bbs.areas[a].dir_file);
        EXPECT_EQ(dir.size() % sample::file_record_size, 0u);
        // The division drops a remainder, so the check above it is what shows that the file ends
        // on a whole record.
        EXPECT_EQ(static_cast<int>(dir.size() / sample::file_record_size), bbs.areas[a].records);
        records += bbs.areas[a].records;
        if (dir.empty()) ++empty;
    }
    EXPECT_EQ(own, 3);
    EXPECT_EQ(empty, 2);
    EXPECT_EQ(records, 600);

    // Descriptions: none, shared, zero-filled, cleaned, and orphans.
    const bytes& extended = bbs.bytes_of(bbs.extended_file);
    // The options leave the number of description lines at its default, and the test counts on
    // nine lines to a block.
    const std::size_t block = sample::block_size(9);
    ASSERT_EQ(extended.size() % block, 0u);
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    std::multiset<std::int32_t> pointed;
    int padded_names = 0, without = 0, zero_filled = 0, cleaned = 0;
    for (const sample::record_expectation& record : expectation.records) {
        // A name padded to eight characters before the dot, such as "NAME    .ZIP", has 12
        // characters with the dot at index 8.
        if (record.file_name.size() == 12 && record.file_name[8] == '.') ++padded_names;
        if (record.old_index == -1) ++without;
        if (record.old_index >= 0) pointed.insert(record.old_index);
        // all_of is true for an empty range, so without the first condition a record that has no
        // block would count as zero-filled.
        if (!record.before.empty() && std::all_of(record.before.begin(), record.before.end(), [](auto b) { return b == 0; }))
            ++zero_filled;
        if (record.before != record.after) ++cleaned;
    }
    // The multiset keeps an entry for each record and the set one for each block. Records pointing
    // at 5, 7 and 5 give sizes 3 and 2, and the difference shows that a block is shared.
    const std::set<std::int32_t> distinct(pointed.begin(), pointed.end());
    EXPECT_GT(padded_names, 500);
    EXPECT_GT(without, 50);
    EXPECT_GT(zero_filled, 0);
    EXPECT_GT(cleaned, 50);
    EXPECT_LT(distinct.size(), pointed.size()) << "no block is shared";
    // Blocks that no record points at are the surplus of the file over the distinct indices.
    EXPECT_GE(extended.size() / block, distinct.size() + 40) << "40 orphans";
}

TEST(sample_bbs, faults_are_those_the_options_ask_for) {
    temp_dir temp;
    sample::sample_options options;
    options.lines = 4;
    options.bad_index_records = 6;
    options.truncated_last_block = true;
    options.partial_record_areas = 2;
    options.stale_backups = true;
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    EXPECT_EQ(bbs.bytes_of(bbs.exe_file).size(), 85216u);
    const std::size_t block = sample::block_size(4);
    const bytes& extended = bbs.bytes_of(bbs.extended_file);
    EXPECT_NE(extended.size() % block, 0u);
    // Rounded down, this is the number of whole blocks, and as blocks count from 0 it is also the
    // index of the cut one. A file of 712 bytes with 204-byte blocks gives 3, the block that
    // starts at byte 612.
    const auto blocks_begun = static_cast<std::int32_t>(extended.size() / block);
    int outside = 0, cut = 0;
    for (const sample::record_expectation& record : expectation.records) {
        // An index other than -1 with no bytes behind it points outside the file. The cut block is
        // not among these, since its bytes are still found.
        if (record.old_index != -1 && record.before.empty()) ++outside;
        if (record.old_index == blocks_begun) {
            ++cut;
            // The cut takes block / 2 + 3 bytes off the end, and this is the last byte left. For a
            // block of 204 bytes, 105 go, 99 stay, and the index is 98.
            EXPECT_NE(record.before[block - (block / 2 + 3) - 1], 0) << "the cut goes through text";
            // The missing end of the cut block is filled with zeros up to the full block size.
            EXPECT_EQ(record.before.back(), 0);
        }
    }
    EXPECT_EQ(outside, 6);
    // Records may share the cut block, so more than one can be counted here.
    EXPECT_GE(cut, 1);
    int partial = 0;
    for (const sample::sample_area& area : bbs.areas) {
        if (bbs.bytes_of(area.dir_file).size() % sample::file_record_size != 0) ++partial;
        EXPECT_TRUE(bbs.files.count(area.old_file)) << area.old_file;
    }
    EXPECT_EQ(partial, 2);
    EXPECT_TRUE(bbs.files.count(bbs.extended_old_file));

    // One character more than the 40 that the data directory may have must be refused with an
    // exception, not shortened.
    options.data_dir_string = std::string(41, 'x');
    EXPECT_THROW(make_sample(temp.path() / "long", options), std::invalid_argument);
}

// A 4-line line of EXTENDED.DAT: the text, then old bytes.
void put_line(std::uint8_t* line, const std::string& text, std::uint8_t length) {
    // The filling comes first, as it would overwrite the text if it came later. The text may have
    // at most description_line_size - 1 bytes, which is not checked.
    std::memset(line + 1, 'o', sample::description_line_size - 1);
    line[0] = length;
    std::memcpy(line + 1, text.data(), text.size());
}

TEST(expect_repair, follows_the_repair_rules_on_a_tree_made_by_hand) {
    constexpr std::size_t line = sample::description_line_size;
    constexpr std::size_t block = 4 * line;
    // With 51-byte lines a block has 204 bytes, so the file has 3 * 204 + 100 = 712.
    bytes extended(3 * block + 100);
    // Block 0: text, an empty line, old text after it.
    put_line(&extended[0], "zero", 4);
    put_line(&extended[line], "", 0);
    put_line(&extended[2 * line], "old", 3);
    put_line(&extended[3 * line], "old", 3);
    // Block 1: an orphan. Block 2: the first line empty, the rest text.
    put_line(&extended[block], "orphan", 6);
    put_line(&extended[2 * block], "", 0);
    for (std::size_t l = 1; l < 4; ++l) put_line(&extended[2 * block + l * line], "two", 3);
    // Block 3: cut after 100 bytes, in its second line.
    put_line(&extended[3 * block], "three", 5);
    // The length byte of the second line. Of the 48 bytes left after it, 40 are text, so the cut
    // loses none of the line's text.
    extended[3 * block + line] = 40;
    std::memset(&extended[3 * block + line + 1], 't', 100 - line - 1);

    // In order: no description, block 2, block 0, block 2 again, just past the last block,
    // negative, the cut block, and the largest index, whose byte offset would overflow 32 bits.
    const std::int32_t indices[] = {-1, 2, 0, 2, 4, -5, 3, INT32_MAX};
    // The 10 extra bytes are an incomplete record at the end, which the repair must neither count
    // nor change.
    bytes dir(std::size(indices) * sample::file_record_size + 10, 'r');
    for (std::size_t r = 0; r < std::size(indices); ++r) {
        std::uint8_t* record = &dir[r * sample::file_record_size];
        // Copies 13 bytes: the length 12, then the 12 characters of the name.
        std::memcpy(record, "\x0cNAME    .ZIP", 13);
        sample::write_le32(record + sample::desc_index_offset, indices[r]);
    }

    // Nothing is written to disk in this test: the expectation is worked out from the members set
    // here and the files map.
    sample::sample_bbs bbs;
    bbs.lines_per_desc = 4;
    bbs.extended_file = "D/EXTENDED.DAT";
    bbs.extended_old_file = "D/extended.old";
    for (const std::string name : {"A", "B"}) {
        sample::sample_area area;
        area.dir_name = name;
        area.folder = "D";
        area.dir_file = "D/" + name + ".DIR";
        area.old_file = "D/" + name + ".OLD";
        bbs.areas.push_back(area);
    }
    bbs.files = {{"D/EXTENDED.DAT", extended}, {"D/A.DIR", dir}, {"D/B.DIR", {}}};

    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    std::vector<std::int32_t> new_indices;
    for (const auto& record : expectation.records) new_indices.push_back(record.new_index);
    // Each record with a usable index gets a block of its own, numbered in record order, so the
    // two that shared block 2 get 0 and 2. Indices outside the file become -1, and the orphan gets
    // no number.
    EXPECT_THAT(new_indices, ::testing::ElementsAre(-1, 0, 1, 2, -1, -1, 3, -1));
    EXPECT_EQ(expectation.records[1].file_name, "NAME    .ZIP");
    EXPECT_EQ(expectation.files_processed, 8);
    EXPECT_EQ(expectation.files_described, 4);

    bytes block_0(extended.begin(), extended.begin() + block);
    // An empty line after the first ends the description, and everything from it on is zeroed.
    // Block 2 stays whole because an empty first line does not count as an end.
    std::fill(block_0.begin() + line, block_0.end(), 0);
    const bytes block_2(extended.begin() + 2 * block, extended.begin() + 3 * block);
    bytes block_3(extended.begin() + 3 * block, extended.end());
    block_3.resize(block, 0);
    EXPECT_EQ(sample::describe_block(block_0, 4), "zero");
    // The before bytes still hold the old text behind the empty line, which after no longer has.
    EXPECT_EQ(sample::describe_block(expectation.records[2].before, 4), "zero||old|old");
    EXPECT_EQ(sample::describe_block(block_2, 4), "|two|two|two");
    // Starts with the block for new index 0, and the loop appends those for 1, 2 and 3. as_const
    // gives the three pointers one type, which the braced list needs.
    bytes new_extended = block_2;
    for (const bytes* b : {&std::as_const(block_0), &block_2, &std::as_const(block_3)}) new_extended.insert(new_extended.end(), b->begin(), b->end());
    EXPECT_EQ(expectation.extended, new_extended);
    EXPECT_EQ(expectation.records[6].before, block_3);
    EXPECT_EQ(expectation.records[6].after, block_3) << "its zero third line zeroes only zeros";
    // (712 - 816) / 51 / 4, each quotient cut towards zero.
    EXPECT_EQ(expectation.removed, 0);

    // A copy of the old file in which only desc_index changes, so the incomplete record at its end
    // has to survive as it was.
    bytes new_dir = dir;
    for (std::size_t r = 0; r < std::size(indices); ++r)
        sample::write_le32(&new_dir[r * sample::file_record_size + sample::desc_index_offset], new_indices[r]);
    // The backups hold the old bytes, with EXTENDED.DAT still at its cut length. B.DIR has no
    // records, so it stays as it is and gets no .OLD.
    const sample::file_tree after = {{"D/EXTENDED.DAT", new_extended}, {"D/extended.old", extended},
                                     {"D/A.DIR", new_dir},             {"D/A.OLD", dir},
                                     {"D/B.DIR", {}}};
    EXPECT_THAT(tree_differences(after, expectation.tree_after), IsEmpty());
}

// Dated records: 148 bytes with "MM/DD/YYYY" on request, 146 bytes with
// "MM/DD/YY" with --dates; desc_index follows the date, where the
// expectation renumbers it.
TEST(sample_bbs, dated_records_of_either_layout_with_desc_index_after_the_date) {
    struct layout_case {
        sample::record_layout layout;
        std::size_t date_length;
        std::int64_t exe_size;
    };
    for (const layout_case c : {layout_case{sample::layout_148, 10, 96544}, layout_case{sample::layout_146, 8, 92032}}) {
        SCOPED_TRACE(c.layout.record_size);
        temp_dir temp;
        sample::sample_options options;
        options.areas = 4;
        options.files = 60;
        options.partial_record_areas = 1;
        options.layout = c.layout;
        options.dates = true;
        const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
        EXPECT_EQ(bbs.exe_size, c.exe_size);
        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        // item runs on across the areas, because the expectation lists the records of all areas in
        // one sequence, in area order and then in file order.
        std::size_t item = 0, partial = 0;
        for (const sample::sample_area& area : bbs.areas) {
            const bytes& dir = bbs.bytes_of(area.dir_file);
            const bytes& new_dir = expectation.tree_after.at(area.dir_file);
            // The division leaves out the incomplete record at the end, which area.records does
            // not count either.
            EXPECT_EQ(dir.size() / c.layout.record_size, static_cast<std::size_t>(area.records));
            if (dir.size() % c.layout.record_size != 0) ++partial;
            for (int r = 0; r < area.records; ++r, ++item) {
                const std::uint8_t* record = dir.data() + static_cast<std::size_t>(r) * c.layout.record_size;
                const std::string date = pstring(record + sample::upload_date_offset);
                // Must stop the test on a wrong length, since date[2] and date[5] are read below.
                ASSERT_EQ(date.size(), c.date_length) << area.dir_file << " record " << r;
                EXPECT_EQ(date.find_first_not_of("0123456789/"), std::string::npos) << date;
                EXPECT_EQ(date[2], '/');
                EXPECT_EQ(date[5], '/');
                // The offset within the whole file, used for the old and the new .DIR alike, as
                // the repair keeps each record in its place. Record 2 of the 148-byte layout
                // starts at byte 296.
                const std::size_t index_at = static_cast<std::size_t>(r) * c.layout.record_size + c.layout.desc_index_offset;
                EXPECT_EQ(sample::read_le32(dir.data() + index_at), expectation.records.at(item).old_index);
                EXPECT_EQ(sample::read_le32(new_dir.data() + index_at), expectation.records.at(item).new_index);
            }
        }
        // Catches expected records beyond those the areas hold, which the loop would not reach.
        EXPECT_EQ(item, expectation.records.size());
        EXPECT_EQ(partial, 1u);
    }
}

// Names outside ASCII: FBASES.DAT holds ÜBER and ÄRGER in code page 437,
// the disk in those bytes or in UTF-8, and the backups a repair makes lie
// beside each .DIR under its own spelling.
TEST(sample_bbs, umlaut_names_lie_on_disk_in_the_storage_asked_for) {
    struct storage_case {
        sample::umlaut_names umlauts;
        std::string uber, aerger;  // on disk
    };
    // The literals are split because a hex escape takes in all hex digits that follow it, and the
    // B of BER is one.
    const storage_case cases[] = {{sample::umlaut_names::cp437_bytes, "\x9A" "BER", "\x8E" "RGER"},
                                  {sample::umlaut_names::utf8, "\xC3\x9C" "BER", "\xC3\x84" "RGER"}};
    for (const storage_case& c : cases) {
        SCOPED_TRACE(c.uber);
        temp_dir temp;
        sample::sample_options options;
        options.area_folders = "a..";  // ÜBER in a folder of its own, ÄRGER in the data folder
        options.files = 30;
        // A .DIR without records gets no .OLD, so an empty ÄRGER would make the backup check at
        // the end fail.
        options.empty_areas = 0;
        options.umlauts = c.umlauts;
        const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
        const bytes& fbases = bbs.bytes_of(bbs.fbases_file);
        // The same bytes are expected in both cases: the storage asked for changes the names on
        // disk, not those in FBASES.DAT.
        EXPECT_EQ(pstring(fbases.data() + sample::dir_name_offset), "\x9A" "BER");
        EXPECT_EQ(pstring(fbases.data() + sample::area_record_size + sample::dir_name_offset), "\x8E" "RGER");
        EXPECT_EQ(pstring(fbases.data() + sample::area_dir_offset), (bbs.root / "AREAS").string() + "/\x9A" "BER/");
        EXPECT_EQ(bbs.areas[0].dir_file, "AREAS/" + c.uber + "/" + c.uber + ".DIR");
        EXPECT_EQ(bbs.areas[1].dir_file, "DATA/" + c.aerger + ".DIR");
        EXPECT_EQ(bbs.areas[2].dir_file, "DATA/" + upper(bbs.areas[2].dir_name) + ".DIR") << "the third is ASCII";
        // The keys of the map are the names as they lie on disk, so this also checks their
        // spelling.
        EXPECT_EQ(read_tree(bbs.root), bbs.files);
        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        EXPECT_TRUE(expectation.tree_after.count("DATA/" + c.aerger + ".OLD"));
    }
}

}  // namespace
}  // namespace e2e
