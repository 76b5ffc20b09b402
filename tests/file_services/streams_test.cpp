// Streams, on every platform: the open modes and what they refuse, buffered
// reading and writing with seek and tell, the stamp of a stream's file, the
// sharing between two opens of this process and against another process,
// and a failed write, sync or read kept to the stream's close.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "tests/file_services/file_services_fixture.h"

namespace file_services_tests {
namespace {

using platform::deny_none;
using platform::deny_read_write;

using streams = file_services_test;

std::string pattern_of(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

// rb and r+b open only a file that is there and wb cuts one; no other mode,
// no other sharing and no directory opens, and reads never create.
TEST_F(streams, modes_keep_their_meaning) {
    write_file("EXISTING", "old contents");
    platform::stream* cut = platform::open_shared(("  " + path("existing")).c_str(), "wb", deny_read_write);
    ASSERT_NE(cut, nullptr) << "leading blanks are skipped, the name matched ignoring case";
    EXPECT_EQ(platform::stream_close(cut), 0);
    EXPECT_EQ(read_file("EXISTING"), "");

    for (const int sharing : {deny_none, deny_read_write}) {
        SCOPED_TRACE(sharing);
        EXPECT_EQ(open("missing", "rb", sharing), nullptr);
        EXPECT_EQ(open("missing", "r+b", sharing), nullptr);
    }
    EXPECT_EQ(open("EXISTING", "a+"), nullptr) << "only rb, r+b and wb";
    EXPECT_EQ(open("x.dat", "a", deny_none), nullptr);
    EXPECT_EQ(open("x.dat", "wb", 0), nullptr) << "no sharing but the two";
    EXPECT_EQ(platform::open_shared(root().c_str(), "rb", deny_none), nullptr) << "a directory";
    EXPECT_EQ(names_in(), std::vector<std::string>{"EXISTING"});
}

TEST_F(streams, a_read_only_file_opens_only_for_reading) {
    write_file("read-only", "keep");
    make_read_only("read-only");
    for (const int sharing : {deny_none, deny_read_write}) {
        SCOPED_TRACE(sharing);
        EXPECT_EQ(open("read-only", "r+b", sharing), nullptr);
        EXPECT_EQ(open("read-only", "wb", sharing), nullptr);
        EXPECT_EQ(read_file("read-only"), "keep");
        platform::stream* s = open("read-only", "rb", sharing);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(platform::stream_close(s), 0);
    }
}

TEST_F(streams, read_counts_whole_items_and_stores_partial_ones) {
    write_file("ten", "0123456789");
    platform::stream* s = open("ten", "rb", deny_none);
    ASSERT_NE(s, nullptr);
    char buffer[13] = {};
    EXPECT_EQ(platform::stream_read(buffer, 4, 3, s), 2u);
    EXPECT_STREQ(buffer, "0123456789") << "the bytes of the partial item are stored";
    EXPECT_EQ(platform::stream_tell(s), 10);
    EXPECT_EQ(platform::stream_read(buffer, 1, 1, s), 0u);
    EXPECT_FALSE(platform::stream_failed(s)) << "end of file is not an error";
    EXPECT_EQ(platform::stream_write("x", 1, 1, s), 0u) << "rb does not write";
    EXPECT_TRUE(platform::stream_failed(s));
    EXPECT_EQ(platform::stream_close(s), -1);
}

TEST_F(streams, reads_writes_and_seeks_mix_at_the_right_positions) {
    const std::string original = pattern_of(10000);  // more than two buffers
    write_file("file", original);
    std::string expected = original;
    platform::stream* s = open("file", "r+b");
    ASSERT_NE(s, nullptr);

    char part[5000];
    ASSERT_EQ(platform::stream_read(part, 1, 100, s), 100u);
    EXPECT_EQ(std::string(part, 100), original.substr(0, 100));
    ASSERT_EQ(platform::stream_write("WRITE", 5, 1, s), 1u) << "a write after a read goes where the read stopped";
    expected.replace(100, 5, "WRITE");
    ASSERT_EQ(platform::stream_read(part, 1, 10, s), 10u) << "a read after a write goes on after it";
    EXPECT_EQ(std::string(part, 10), expected.substr(105, 10));
    EXPECT_EQ(platform::stream_tell(s), 115);

    ASSERT_EQ(platform::stream_seek(s, 4090, platform::seek_start), 0);
    ASSERT_EQ(platform::stream_read(part, 1, 5000, s), 5000u) << "across buffer boundaries";
    EXPECT_EQ(std::string(part, 5000), expected.substr(4090, 5000));
    ASSERT_EQ(platform::stream_seek(s, -4, platform::seek_current), 0);
    ASSERT_EQ(platform::stream_write("++++", 1, 4, s), 4u);
    expected.replace(9086, 4, "++++");

    ASSERT_EQ(platform::stream_seek(s, -10, platform::seek_end), 0);
    EXPECT_EQ(platform::stream_tell(s), 9990);
    ASSERT_EQ(platform::stream_seek(s, 20, platform::seek_end), 0) << "past the end is allowed";
    EXPECT_EQ(platform::stream_tell(s), 10020);
    ASSERT_EQ(platform::stream_write("END", 1, 3, s), 3u);
    expected += std::string(20, '\0') + "END";
    EXPECT_FALSE(platform::stream_failed(s));

    EXPECT_EQ(platform::stream_seek(s, -1, platform::seek_start), -1);
    EXPECT_TRUE(platform::stream_failed(s)) << "a failed seek is kept";
    EXPECT_EQ(platform::stream_tell(s), 10023) << "and moves nothing";
    EXPECT_EQ(platform::stream_close(s), -1);
    EXPECT_EQ(read_file("file"), expected);
}

// Pieces of every size around the buffer's, written, then read back at
// positions within and beyond what was read ahead.
TEST_F(streams, bytes_come_back_exactly_through_the_buffer) {
    std::string expected;
    platform::stream* out = open("EXTENDED.DAT", "wb");
    ASSERT_NE(out, nullptr);
    for (std::size_t size : {1u, 50u, 4095u, 4096u, 4097u, 9000u, 3u}) {
        const std::string piece(size, static_cast<char>('a' + size % 26));
        ASSERT_EQ(platform::stream_write(piece.data(), 1, piece.size(), out), piece.size());
        expected += piece;
    }
    EXPECT_EQ(platform::stream_tell(out), static_cast<std::int32_t>(expected.size()));
    ASSERT_EQ(platform::stream_close(out), 0);
    EXPECT_EQ(read_file("EXTENDED.DAT"), expected);

    platform::stream* in = open("EXTENDED.DAT", "r+b");
    ASSERT_NE(in, nullptr);
    char two[2];
    ASSERT_EQ(platform::stream_read(two, 2, 1, in), 1u);
    for (std::int32_t at : {4100, 10, 20000, 0}) {
        ASSERT_EQ(platform::stream_seek(in, at, platform::seek_start), 0);
        char byte = 0;
        ASSERT_EQ(platform::stream_read(&byte, 1, 1, in), 1u) << at;
        EXPECT_EQ(byte, expected[static_cast<std::size_t>(at)]) << at;
    }
    // A write after reading lands where the stream stands.
    ASSERT_EQ(platform::stream_write("ZZ", 1, 2, in), 2u);
    ASSERT_EQ(platform::stream_seek(in, -2, platform::seek_end), 0);
    char tail[3] = {};
    EXPECT_EQ(platform::stream_read(tail, 1, 3, in), 2u);  // end of file is no error
    EXPECT_FALSE(platform::stream_failed(in));
    EXPECT_EQ(platform::stream_seek(in, -1, platform::seek_start), -1);
    EXPECT_TRUE(platform::stream_failed(in));
    EXPECT_EQ(platform::stream_close(in), -1);  // the failure is kept to the end
    expected.replace(1, 2, "ZZ");
    EXPECT_EQ(read_file("EXTENDED.DAT"), expected);
}

TEST_F(streams, large_writes_arrive_whole) {
    const std::string bytes = pattern_of(3 * 4096 + 17);
    platform::stream* s = open("out", "wb");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(platform::stream_write(bytes.data(), 1, 100, s), 100u);
    ASSERT_EQ(platform::stream_write(bytes.data() + 100, bytes.size() - 100, 1, s), 1u);
    EXPECT_EQ(platform::stream_tell(s), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(platform::stream_sync(s), 0);
    EXPECT_EQ(platform::stream_close(s), 0);
    EXPECT_EQ(read_file("out"), bytes);
}

TEST_F(streams, a_stream_stamp_tells_the_file_and_its_change) {
    write_file("FBASES.DAT", "12345");
    platform::stream* s = open("fbases.dat", "r+b");
    ASSERT_NE(s, nullptr);
    platform::file_stamp by_stream;
    platform::file_stamp by_path;
    ASSERT_EQ(platform::stream_stamp(s, &by_stream), 0);
    ASSERT_EQ(platform::file_stamp_of(path("FBASES.DAT").c_str(), &by_path), 0);
    EXPECT_EQ(by_stream, by_path);
    EXPECT_EQ(by_stream.size, 5);
    ASSERT_EQ(platform::stream_write("678", 1, 3, s), 3u);
    ASSERT_EQ(platform::stream_seek(s, 0, platform::seek_end), 0);
    ASSERT_EQ(platform::stream_stamp(s, &by_stream), 0);  // the buffer is written out first
    EXPECT_EQ(by_stream.size, 5);
    platform::stream_close(s);
    platform::file_stamp other;
    write_file("OTHER.DAT", "12345");
    ASSERT_EQ(platform::file_stamp_of(path("OTHER.DAT").c_str(), &other), 0);
    EXPECT_NE(other.inode, by_path.inode);
    platform::file_stamp directory;
    EXPECT_EQ(platform::file_stamp_of(path(".").c_str(), &directory), 0);
    EXPECT_EQ(platform::file_stamp_of(path("gone").c_str(), &directory), -1);
}

// The stamp of a file just written and closed, taken by its path: the file
// as the close left it, as a look at the path sees it.
TEST_F(streams, the_stamp_after_a_close_is_the_file_as_the_close_left_it) {
    platform::stream* s = open("EXTENDED.NEW", "wb");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(platform::stream_write("blocks", 1, 6, s), 6u);
    platform::file_stamp written;
    ASSERT_EQ(platform::stream_stamp(s, &written), 0);
    ASSERT_EQ(platform::stream_close(s), 0);
    platform::file_stamp after_close;
    platform::file_stamp by_path;
    ASSERT_EQ(platform::file_stamp_after_close(path("EXTENDED.NEW").c_str(), written, &after_close), 0);
    ASSERT_EQ(platform::file_stamp_of(path("EXTENDED.NEW").c_str(), &by_path), 0);
    EXPECT_EQ(after_close, by_path);
    EXPECT_EQ(after_close.size, 6);
    EXPECT_EQ(platform::file_stamp_after_close(path("gone").c_str(), written, &after_close), -1);
}

// Deny none lets others read and write; deny read and write lets nobody in,
// and is let in by nobody who is already there: between two opens of this
// process as between two programs.
TEST_F(streams, a_second_open_is_let_in_only_where_both_share) {
    struct sharing_case {
        const char* first_mode;
        int first_sharing;
        const char* second_mode;
        int second_sharing;
        bool second_opens;
    };
    const sharing_case cases[] = {
        {"rb", deny_none, "rb", deny_none, true},
        {"rb", deny_none, "r+b", deny_none, true},
        {"r+b", deny_none, "rb", deny_none, true},
        {"rb", deny_none, "rb", deny_read_write, false},
        {"rb", deny_read_write, "rb", deny_none, false},
        {"r+b", deny_read_write, "rb", deny_read_write, false},
        {"rb", deny_none, "wb", deny_read_write, false},
    };
    for (const sharing_case& c : cases) {
        write_file("AREA.DIR", "live bytes");
        platform::stream* first = open("AREA.DIR", c.first_mode, c.first_sharing);
        ASSERT_NE(first, nullptr);
        platform::stream* second = open("AREA.DIR", c.second_mode, c.second_sharing);
        EXPECT_EQ(second != nullptr, c.second_opens)
            << c.first_mode << "/" << c.first_sharing << " then " << c.second_mode << "/" << c.second_sharing;
        if (second != nullptr) platform::stream_close(second);
        platform::stream_close(first);
        // A refused "wb" never cut the file.
        EXPECT_EQ(read_file("AREA.DIR"), "live bytes");
    }
}

// What a running BBS does to the run: a file it holds open sharing reads
// and writes stops only the exclusive opens; one it holds with no sharing
// stops every open. Neither empties the file, and once the other process is
// gone the file is free again.
TEST_F(streams, another_process_blocks_deny_read_write) {
    struct sharing_case {
        hold held;
        int asked;
        bool opens;
    };
    const sharing_case cases[] = {
        {hold::open_sharing, deny_read_write, false},
        {hold::open_exclusive, deny_read_write, false},
        {hold::open_exclusive, deny_none, false},
        {hold::open_sharing, deny_none, true},
    };
    write_file("EXTENDED.DAT", "contents");
    for (const sharing_case& c : cases) {
        SCOPED_TRACE("held " + std::string(c.held == hold::open_sharing ? "sharing" : "exclusively") + ", asked " +
                     std::to_string(c.asked));
        {
            holding_process other(c.held, path("EXTENDED.DAT"));
            ASSERT_TRUE(other.holding());
            for (const char* mode : {"rb", "r+b", "wb"}) {
                platform::stream* s = open("extended.dat", mode, c.asked);
                EXPECT_EQ(s != nullptr, c.opens) << mode;
                if (s != nullptr) {
                    platform::stream_close(s);
                    write_file("EXTENDED.DAT", "contents");
                }
            }
        }
        // Read once the other process is gone: Windows lets no one read a
        // file held with no sharing, this test included.
        EXPECT_EQ(read_file("EXTENDED.DAT"), "contents") << "a blocked wb cuts nothing";
        platform::stream* s = open("EXTENDED.DAT", "r+b", deny_read_write);
        EXPECT_NE(s, nullptr) << "free again once the other process is gone";
        platform::stream_close(s);
    }
}

TEST_F(streams, failed_write_out_is_kept_to_close) {
    platform::stream* s = open("out", "wb");
    ASSERT_NE(s, nullptr);
    fail_after(seam_call::write, 0, seam_error::disk_full);
    EXPECT_EQ(platform::stream_write("buffered", 8, 1, s), 1u) << "still in the buffer";
    EXPECT_FALSE(platform::stream_failed(s));
    EXPECT_EQ(platform::stream_close(s), -1) << "the final write-out failed";
}

TEST_F(streams, failed_write_sets_the_sticky_flag) {
    const std::string bytes = pattern_of(2 * 4096);
    platform::stream* s = open("out", "wb");
    ASSERT_NE(s, nullptr);
    fail_once_after(seam_call::write, 1, seam_error::device_error);
    EXPECT_EQ(platform::stream_write(bytes.data(), 4096, 1, s), 1u);
    EXPECT_EQ(platform::stream_write(bytes.data(), 4096, 1, s), 0u);
    EXPECT_TRUE(platform::stream_failed(s));
    EXPECT_EQ(platform::stream_write(bytes.data(), 1, 10, s), 10u) << "later writes go through again";
    EXPECT_EQ(platform::stream_sync(s), 0);
    EXPECT_TRUE(platform::stream_failed(s)) << "the flag stays";
    EXPECT_EQ(platform::stream_close(s), -1);
    EXPECT_EQ(call_count(seam_call::write), 3);
}

// The count of items written covers only what reached the file, and the
// failure stays with the stream to its close.
TEST_F(streams, a_failed_write_is_counted_short_and_kept) {
    platform::stream* s = open("extended.new", "wb");
    ASSERT_NE(s, nullptr);
    const std::string block(459, 'b');
    // The second write-out of the buffer fails; the writes after it go through.
    fail_once_after(seam_call::write, 1, seam_error::disk_full);
    std::size_t written = 0;
    int short_calls = 0;
    for (int i = 0; i < 30; ++i) {
        const std::size_t items = platform::stream_write(block.data(), block.size(), 1, s);
        written += items;
        short_calls += items == 0 ? 1 : 0;
    }
    EXPECT_EQ(short_calls, 1);
    EXPECT_EQ(written, 29u);
    EXPECT_TRUE(platform::stream_failed(s));
    EXPECT_EQ(platform::stream_close(s), -1);
    // The buffer that failed is lost, and with it the rest of the call that filled it.
    EXPECT_LE(read_file("extended.new").size(), 30 * block.size() - 4096);
}

TEST_F(streams, a_sync_reaches_the_file_and_a_failed_sync_or_read_is_kept) {
    // Shared, so that the test can read the file meanwhile.
    platform::stream* out = open("extended.new", "wb", deny_none);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(platform::stream_write("abc", 1, 3, out), 3u);
    EXPECT_EQ(platform::stream_start_writeback(out), 0);
    EXPECT_EQ(platform::stream_sync(out), 0);
    EXPECT_EQ(read_file("extended.new"), "abc");
    fail_after(seam_call::sync, 0, seam_error::device_error);
    EXPECT_EQ(platform::stream_sync(out), -1);
    EXPECT_TRUE(platform::stream_failed(out));
    EXPECT_EQ(platform::stream_close(out), -1);

    write_file("in", "data");
    platform::stream* in = open("in", "rb", deny_none);
    ASSERT_NE(in, nullptr);
    fail_after(seam_call::read, 0, seam_error::device_error);
    char buffer[4];
    EXPECT_EQ(platform::stream_read(buffer, 1, 4, in), 0u);
    EXPECT_TRUE(platform::stream_failed(in));
    EXPECT_EQ(platform::stream_close(in), -1);
}

}  // namespace
}  // namespace file_services_tests
