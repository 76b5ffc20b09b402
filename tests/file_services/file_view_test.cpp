// The mapped view of a stream's file, on every platform: copies inside it,
// refusals of what reaches past it, prefetches that pass over it, and no
// view where there is nothing to map or the mapping fails, the stream
// reading as before.
#include <cstdint>
#include <string>

#include "platform/file_services.h"
#include "tests/file_services/file_services_fixture.h"

namespace file_services_tests {
namespace {

using file_view = file_services_test;

TEST_F(file_view, copies_inside_the_file_and_refuses_what_reaches_past_it) {
    write_file("EXTENDED.DAT", "0123456789");
    platform::stream* s = platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_none);
    ASSERT_NE(s, nullptr);
    const platform::file_view* view = platform::stream_view(s);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(platform::stream_view(s), view) << "one view a stream";

    // One byte more than the file holds, all zero, so the copied text stays terminated for the
    // string comparison.
    char out[11] = {};
    EXPECT_EQ(platform::view_copy(view, 3, out, 4), 0);
    EXPECT_STREQ(out, "3456");
    // A copy may end exactly at the end of the file: 0 + 10 is the size.
    EXPECT_EQ(platform::view_copy(view, 0, out, 10), 0);
    struct outside {
        std::int64_t offset;
        std::size_t size;
    };
    // The file has 10 bytes. An offset of -1 lies before it, 8 + 3 and 0 + 11 both end at 11, and
    // offset 11 is already outside, so it is refused even for a copy of no bytes.
    for (const outside c : {outside{-1, 1}, outside{8, 3}, outside{11, 0}, outside{0, 11}})
        EXPECT_EQ(platform::view_copy(view, c.offset, out, c.size), -1) << c.offset << "+" << c.size;
    // A prefetch is only a hint: what reaches past the file is passed over.
    for (const outside c : {outside{-1, 1}, outside{8, 3}, outside{10, 1}, outside{0, SIZE_MAX},
                            outside{INT64_MAX, SIZE_MAX}})
        platform::view_prefetch(view, c.offset, c.size);
    // The view must still work after those hints. For the last of them, adding offset and size in
    // 64 bits would wrap round, so a plain comparison of the sum could not be relied on.
    EXPECT_EQ(platform::view_copy(view, 3, out, 4), 0);
    EXPECT_EQ(platform::stream_close(s), 0);
}

TEST_F(file_view, the_view_copies_what_the_file_holds) {
    std::string blocks;
    // The letters A to W repeat every 23 bytes. As 4096 is not a multiple of 23, a piece taken
    // from one such page too early or too late would not match.
    for (int i = 0; i < 5000; ++i) blocks += static_cast<char>('A' + i % 23);
    write_file("EXTENDED.DAT", blocks);
    platform::stream* s = platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_read_write);
    ASSERT_NE(s, nullptr);
    const platform::file_view* view = platform::stream_view(s);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(platform::stream_view(s), view);  // made once
    char piece[459];
    // Bytes 4000 to 4458 are copied, across the 4096 mark. The array starts uninitialised, so the
    // test stops here if the copy fails.
    ASSERT_EQ(platform::view_copy(view, 4000, piece, sizeof piece), 0);
    EXPECT_EQ(std::string(piece, sizeof piece), blocks.substr(4000, sizeof piece));
    // 4600 + 459 is 5059, past the 5000 bytes of the file, and the whole copy is refused rather
    // than cut short.
    EXPECT_EQ(platform::view_copy(view, 4600, piece, sizeof piece), -1);  // beyond the end
    EXPECT_EQ(platform::view_copy(view, -1, piece, 1), -1);
    // An offset equal to the size is still in range when no bytes are asked for.
    EXPECT_EQ(platform::view_copy(view, 5000, piece, 0), 0);
    EXPECT_EQ(platform::stream_close(s), 0);
}

TEST_F(file_view, an_empty_file_or_a_stream_that_cannot_read_has_no_view) {
    write_file("empty.dat", "");
    platform::stream* empty = platform::open_shared(path("empty.dat").c_str(), "rb", platform::deny_none);
    ASSERT_NE(empty, nullptr);
    // The open itself succeeds. Callers must expect a null view from a good stream.
    EXPECT_EQ(platform::stream_view(empty), nullptr);
    platform::stream_close(empty);
    // The wb mode creates the file and lets the stream write only, so there is nothing it could
    // read through a view.
    platform::stream* writer = platform::open_shared(path("w.dat").c_str(), "wb", platform::deny_none);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(platform::stream_view(writer), nullptr);
    platform::stream_close(writer);
}

TEST_F(file_view, a_failed_mapping_gives_no_view_and_the_stream_still_reads) {
    write_file("full", "bytes");
    // The first mapping call already fails, and the open that follows must not suffer from it.
    fail_after(seam_call::map, 0, seam_error::no_mapping);
    platform::stream* full = platform::open_shared(path("full").c_str(), "rb", platform::deny_none);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(platform::stream_view(full), nullptr);
    char out[6] = {};
    // Having no view is not a stream error: all five items of one byte still arrive by the
    // ordinary read.
    EXPECT_EQ(platform::stream_read(out, 1, 5, full), 5u);
    EXPECT_STREQ(out, "bytes");
    EXPECT_EQ(platform::stream_close(full), 0);
}

}  // namespace
}  // namespace file_services_tests
