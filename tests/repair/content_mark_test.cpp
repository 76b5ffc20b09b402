// Where an undo's two files first differ (find_content_mark), on files in a
// temporary folder. The files are read in pieces of 4 KiB: the mark counts
// from the files' start whichever piece holds it, else the run that finishes
// a killed undo, which tells the two files apart by the byte there, reads
// the wrong byte and cannot finish it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "repair/journal/swap_journal.h"
#include "repair/swap/undo_pair.h"

namespace repair {
namespace {

namespace fs = std::filesystem;
using file_bytes = std::vector<std::uint8_t>;

// Bytes that seldom repeat their neighbours', so that a mark in the wrong
// place shows.
file_bytes patterned(std::size_t size) {
    file_bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 253);
    return bytes;
}

file_bytes changed_at(file_bytes bytes, std::initializer_list<std::size_t> places) {
    for (const std::size_t at : places) bytes.at(at) ^= 0xA5;
    return bytes;
}

file_bytes first_bytes(const file_bytes& bytes, std::size_t size) {
    return {bytes.begin(), bytes.begin() + static_cast<long>(size)};
}

void write_file(const fs::path& path, const file_bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

class ContentMark : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("veltrask-mark-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string live() const { return (folder_ / "AREA.DIR").string(); }
    std::string backup() const { return (folder_ / "AREA.OLD").string(); }

    fs::path folder_;
};

TEST_F(ContentMark, IsTheFirstDifferingByteCountedFromTheStartOfTheFiles) {
    const file_bytes bytes = patterned(10000);
    const file_bytes shorter = first_bytes(bytes, 6000);
    struct mark_case {
        const char* name;
        file_bytes live;
        file_bytes backup;
        bool differs;
        std::uint32_t offset;  // where differs
    };
    const mark_case cases[] = {
        {"the same bytes", bytes, bytes, false, 0},
        {"the first differ at byte 100", bytes, changed_at(bytes, {100}), true, 100},
        {"the first differ at the last byte of the first 4 KiB", bytes, changed_at(bytes, {4095}), true, 4095},
        {"the first differ at byte 4096", bytes, changed_at(bytes, {4096}), true, 4096},
        // Record 28's desc_index: its 28 records before kept their blocks.
        {"the first differ at byte 4219", bytes, changed_at(bytes, {4219}), true, 4219},
        {"the first differ in the third 4 KiB", bytes, changed_at(bytes, {9000}), true, 9000},
        {"they differ at bytes 5000 and 300", bytes, changed_at(bytes, {5000, 300}), true, 300},
        {"they differ at bytes 5000 and 9000", bytes, changed_at(bytes, {5000, 9000}), true, 5000},
        {"a shorter backup, the same up to its end", bytes, shorter, false, 0},
        {"a backup of 4096 bytes, the same up to its end", bytes, first_bytes(bytes, 4096), false, 0},
        {"an empty backup", bytes, {}, false, 0},
        {"a longer backup that first differs at byte 4500", shorter, changed_at(bytes, {4500}), true, 4500},
        {"a longer backup that differs only past the live file's end", shorter, changed_at(bytes, {7000}), false, 0},
    };
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(live(), c.live);
        write_file(backup(), c.backup);
        content_mark mark;
        mark.offset = 12345;  // a stale mark, which the call must clear
        ASSERT_TRUE(find_content_mark(live().c_str(), backup().c_str(), mark));
        EXPECT_EQ(mark.differs, c.differs);
        EXPECT_EQ(mark.offset, c.offset);
        if (!c.differs) continue;
        EXPECT_EQ(mark.live_byte, c.live.at(c.offset));
        EXPECT_EQ(mark.backup_byte, c.backup.at(c.offset));
    }
}

TEST_F(ContentMark, IsNotFoundWhenEitherFileIsMissing) {
    content_mark mark;
    write_file(live(), patterned(100));
    EXPECT_FALSE(find_content_mark(live().c_str(), backup().c_str(), mark));
    EXPECT_FALSE(find_content_mark(backup().c_str(), live().c_str(), mark));
}

}  // namespace
}  // namespace repair
