// The check's output: it compares each record with the record as its .DIR
// holds it and each block with the live EXTENDED.DAT's block at the number
// the block gets, and writes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "repair/formats/records.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/checked_io.h"
#include "repair/journal/swap_journal.h"
#include "repair/scan/check_output.h"
#include "repair/scan/extended_reader.h"
#include "repair/scan/scan_observer.h"
#include "tools/file_tree.h"

namespace repair {
namespace {

namespace fs = std::filesystem;

// Takes down the files named as different, and the stray .NEW files.
struct recording_observer : scan_observer {
    std::vector<std::string> differences;
    std::vector<std::string> stray_new_files;

    void difference(const char* file) override { differences.emplace_back(file); }
    void stray_new(const char* path) override { stray_new_files.emplace_back(path); }
};

sample::bytes filled(std::size_t size, char byte) { return sample::bytes(size, static_cast<std::uint8_t>(byte)); }

TEST(check_output, compares_records_with_the_dir_and_blocks_at_their_new_number_and_writes_nothing) {
    const fs::path root = fs::temp_directory_path() / ("veltrask-check-output-" + std::to_string(getpid()));
    fs::remove_all(root);
    const std::size_t size = block_size(max_lines_per_desc);
    // Two whole blocks, 'a' and 'b', and half of a third.
    sample::bytes extended = filled(size, 'a');
    for (const char byte : {'b', 'c'}) {
        const sample::bytes block = filled(byte == 'b' ? size : size / 2, byte);
        extended.insert(extended.end(), block.begin(), block.end());
    }
    sample::bytes dir = filled(2 * short_date_records.size, 'r');
    sample::write_bytes(root / "EXTENDED.DAT", extended);
    sample::write_bytes(root / "AREA.DIR", dir);
    sample::write_bytes(root / "AREA.NEW", filled(3, 'n'));
    const sample::file_tree before = sample::read_tree(root);

    path_buffer extended_path;
    join_path(extended_path, {(root / "EXTENDED.DAT").c_str()});
    platform::stream* extended_file = open_or_fail(extended_path.text, "rb", platform::deny_none);
    const extended_reader reader = extended_reader_of(extended_file, extended_path);
    recording_observer observer;
    check_output output(reader, observer);
    journal_entry entry;
    join_path(entry.live, {(root / "AREA.DIR").c_str()});
    join_path(entry.fresh, {(root / "AREA.NEW").c_str()});

    scanned_dirs scanned;
    scanned.set_area(1);
    const records_source source = output.open_area(entry, scanned);
    ASSERT_NE(source.file, nullptr);
    EXPECT_EQ(source.shared_with, 0);
    EXPECT_EQ(source.length, static_cast<std::int32_t>(dir.size()));
    EXPECT_EQ(observer.stray_new_files, std::vector<std::string>{entry.fresh.text});
    // The check makes every record and block in the scan's own room, and
    // has no use for a part-record, which a repair copies unchanged.
    std::uint8_t own[max_block_size];
    EXPECT_EQ(output.record_room(own, short_date_records.size), own);
    EXPECT_EQ(output.block_room(own, size), own);
    EXPECT_EQ(output.part_record_room(own, 7), nullptr);

    const std::vector<std::string> none;
    const std::vector<std::string> dir_differs{entry.live.text};
    const std::vector<std::string> extended_differs{extended_path.text};
    sample::bytes changed_record = filled(short_date_records.size, 'r');
    changed_record.back() = 'x';
    struct handed_over {
        const char* what;
        bool block;
        sample::bytes made;
        std::int32_t number;  // a block's in extended.new
        std::vector<std::string> differences;
    };
    const handed_over cases[] = {
        {"a record as read", false, filled(short_date_records.size, 'r'), 0, none},
        {"a record with its last byte changed", false, changed_record, 0, dir_differs},
        {"the block the live file holds at its number", true, filled(size, 'b'), 1, none},
        {"the live file's block at another number", true, filled(size, 'a'), 1, extended_differs},
        {"a block where the live file holds half a block", true, filled(size, 'c'), 2, extended_differs},
        {"a block past the live file's end", true, filled(size, 'c'), 3, extended_differs},
    };
    for (const handed_over& c : cases) {
        observer.differences.clear();
        if (c.block) output.block_made(c.made.data(), c.made.size(), c.number, true);
        else output.record_made(c.made.data(), dir.data(), c.made.size());
        EXPECT_EQ(observer.differences, c.differences) << c.what;
    }
    output.records_done();
    output.close_area(entry);

    // A second area that names the same .DIR, in another spelling: the
    // first area's alone, with nothing left open and nothing found again.
    journal_entry again;
    join_path(again.live, {(root / "area.dir").c_str()});
    join_path(again.fresh, {(root / "area.new").c_str()});
    scanned.set_area(2);
    const records_source shared = output.open_area(again, scanned);
    EXPECT_EQ(shared.shared_with, 1);
    EXPECT_EQ(shared.file, nullptr);
    EXPECT_EQ(observer.stray_new_files, std::vector<std::string>{entry.fresh.text});
    output.finish();
    close_or_fail(extended_file, extended_path.text);

    EXPECT_EQ(sample::tree_differences(before, sample::read_tree(root)), none);
    fs::remove_all(root);
}

}  // namespace
}  // namespace repair
