// What a correct description repair makes of a sample tree, computed from the
// tree's bytes alone.
#include <algorithm>
#include <cstdio>

#include "tools/sample_bbs.h"

namespace sample {
namespace {

// The name as shown: the counted characters, ending early at a zero byte.
std::string shown_file_name(const std::uint8_t* record) {
    // The length byte can claim up to 255 characters; the cap of 130 keeps the loop in front of
    // desc_index in both layouts.
    const std::size_t length = std::min<std::size_t>(record[0], file_name_width - 1);
    std::string name;
    for (std::size_t i = 1; i <= length && record[i] != 0; ++i) name += static_cast<char>(record[i]);
    return name;
}

// The block that record's desc_index addresses, as the repair reads it: the
// bytes that exist, zero bytes for a part cut off by the end of the file.
// Empty when the block lies wholly outside the file.
bytes addressed_block(const bytes& extended, std::int32_t index, int lines_per_desc) {
    // 64 bits are needed because a desc_index can be as large as INT32_MAX, and times 459 that
    // overflows 32 bits.
    const auto size = static_cast<std::int64_t>(block_size(lines_per_desc));
    const std::int64_t start = std::int64_t{index} * size;
    if (index < 0 || start >= static_cast<std::int64_t>(extended.size())) return {};
    bytes block(static_cast<std::size_t>(size), 0);
    // If the file ends 227 bytes into a 459-byte block, 227 bytes are copied and the other 232
    // stay zero.
    const std::int64_t present = std::min<std::int64_t>(size, static_cast<std::int64_t>(extended.size()) - start);
    std::copy_n(extended.begin() + start, present, block.begin());
    return block;
}

}  // namespace

void clean_block(bytes& block, int lines_per_desc) {
    for (int line = 1; line < lines_per_desc; ++line) {
        const std::size_t offset = static_cast<std::size_t>(line) * description_line_size;
        if (offset >= block.size()) return;
        if (block[offset] == 0) {
            std::fill(block.begin() + static_cast<std::ptrdiff_t>(offset), block.end(), 0);
            return;
        }
    }
}

std::string describe_block(const bytes& block, int lines_per_desc) {
    if (block.empty()) return "(none)";
    std::vector<std::string> lines;
    for (int line = 0; line < lines_per_desc; ++line) {
        const std::size_t offset = static_cast<std::size_t>(line) * description_line_size;
        if (offset >= block.size()) break;
        // Three limits: the stored length, the 50 characters a line has room for, and the bytes
        // left in the block. The last cannot wrap, as offset is below the size here.
        const std::size_t length = std::min<std::size_t>(
            {block[offset], description_line_size - 1, block.size() - offset - 1});
        std::string text;
        for (std::size_t i = 1; i <= length; ++i) {
            const std::uint8_t c = block[offset + i];
            if (c >= 0x20 && c < 0x7F) {
                text += static_cast<char>(c);
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                text += escaped;
            }
        }
        lines.push_back(std::move(text));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Only trailing empty lines were dropped, so one in the middle still shows, as in "A||B"; a
    // block with no text at all differs from "(none)", where there is no block.
    if (lines.empty()) return "(blank)";
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? "" : "|") + lines[i];
    return joined;
}

// Replays the repair in memory on a copy of the tree, so files it does not touch stay in
// tree_after unchanged. Blocks are looked up in the old EXTENDED.DAT and appended to a new one in
// area and record order.
repair_expectation expect_repair(const sample_bbs& bbs) {
    repair_expectation expectation;
    expectation.tree_after = bbs.files;
    const bytes& old_extended = bbs.bytes_of(bbs.extended_file);

    for (std::size_t a = 0; a < bbs.areas.size(); ++a) {
        const sample_area& area = bbs.areas[a];
        const bytes& old_dir = bbs.bytes_of(area.dir_file);
        if (old_dir.empty()) continue;  // no .NEW: the area is left alone

        // Every byte is copied; only each whole record's desc_index changes,
        // and a trailing part-record stays as it was.
        bytes new_dir = old_dir;
        const record_layout& layout = bbs.layout;
        const std::size_t whole_records = old_dir.size() / layout.record_size;
        for (std::size_t r = 0; r < whole_records; ++r) {
            std::uint8_t* record = new_dir.data() + r * layout.record_size;
            record_expectation item;
            item.area = static_cast<int>(a);
            item.record = static_cast<int>(r);
            item.file_name = shown_file_name(record);
            item.old_index = read_le32(record + layout.desc_index_offset);
            ++expectation.files_processed;
            if (item.old_index != no_description) {
                item.before = addressed_block(old_extended, item.old_index, bbs.lines_per_desc);
                if (!item.before.empty()) {
                    item.after = item.before;
                    clean_block(item.after, bbs.lines_per_desc);
                    expectation.extended.insert(expectation.extended.end(), item.after.begin(), item.after.end());
                    // The block just appended is number files_described, so the count before the
                    // increment is its index. A block shared by two records is appended twice, and
                    // each record gets its own copy.
                    item.new_index = expectation.files_described++;
                }
                // Also reached when the old index lay outside the file, so such a record does not
                // keep it.
                write_le32(record + layout.desc_index_offset, item.new_index);
            }
            expectation.records.push_back(std::move(item));
        }
        // Replaces a stale .OLD file, but only for areas that were not skipped as empty.
        expectation.tree_after[area.old_file] = old_dir;
        expectation.tree_after[area.dir_file] = std::move(new_dir);
    }

    const auto removed_bytes =
        static_cast<std::int32_t>(static_cast<std::int64_t>(old_extended.size()) -
                                  static_cast<std::int64_t>(expectation.extended.size()));
    // Both divisions drop the remainder: 4590 bytes before and 3213 after leave 1377, which is 27
    // lines or 3 blocks of 9. Shared blocks can make the new file the larger one, and the result
    // is then zero or negative.
    expectation.removed = removed_bytes / static_cast<std::int32_t>(description_line_size) / bbs.lines_per_desc;
    expectation.tree_after[bbs.extended_old_file] = old_extended;
    expectation.tree_after[bbs.extended_file] = expectation.extended;
    return expectation;
}

}  // namespace sample
