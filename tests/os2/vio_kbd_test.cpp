// The Vio/Kbd stand-in itself: refused positions and their codes, the mode
// record's length, reads that stop at the screen's end, the cursor shape, and
// the terminal's bytes turned into keystrokes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/os2/os2_fixture.h"

namespace {

namespace vio = console::vio;

// Calls the console::vio functions directly, without the screen layer above them, and checks
// return codes, output records and the grid they change. Positions are given row first and count
// from 0, so 24, 79 is the last cell of an 80 by 25 screen, while the fixture's cursor helpers
// count from 1. Several calls take a length that is both input and output: the caller states its
// room and reads back what was filled, so it must be set again before the next call. Key input
// comes from a test queue, and the decoding of terminal bytes is tested apart from any screen.
class vio_kbd : public os2_testing::os2_test {};

TEST_F(vio_kbd, a_position_off_the_screen_is_refused_with_its_code_and_changes_nothing) {
    const std::uint8_t attribute = 0x4F;
    const std::string before = screen_dump();
    // Row 25 and column 80 are each one past the end; 0xFFFF is what -1 becomes in 16 bits, so it
    // must be refused as too large rather than wrap round.
    EXPECT_EQ(vio::VioWrtCharStrAtt("X", 1, 25, 0, &attribute, 0), vio::error_vio_row);
    EXPECT_EQ(vio::VioWrtCharStrAtt("X", 1, 0, 80, &attribute, 0), vio::error_vio_col);
    EXPECT_EQ(vio::VioWrtCharStrAtt("X", 1, 0xFFFF, 0, &attribute, 0), vio::error_vio_row);
    // The two bytes form one cell, character then attribute, to be repeated five times.
    EXPECT_EQ(vio::VioWrtNCell(reinterpret_cast<const std::uint8_t*>("#\x4F"), 5, 0, 0xFFFF, 0), vio::error_vio_col);
    EXPECT_EQ(vio::VioWrtNAttr(&attribute, 5, 30, 0, 0), vio::error_vio_row);
    EXPECT_EQ(vio::VioSetCurPos(25, 0, 0), vio::error_vio_row);
    // The position is valid here, so the code can come from nothing but the null text pointer.
    EXPECT_EQ(vio::VioWrtCharStr(nullptr, 1, 0, 0, 0), vio::error_invalid_parameter);
    // One comparison covers all the refused calls above, so a failure here doesn't tell which of
    // them wrote.
    EXPECT_EQ(screen_dump(), before);
    EXPECT_EQ(grid_cursor_row(), 1);

    EXPECT_EQ(vio::VioSetCurPos(24, 79, 0), vio::no_error);
    EXPECT_EQ(grid_cursor_column(), 80);
    EXPECT_EQ(grid_cursor_row(), 25);
}

TEST_F(vio_kbd, the_mode_record_is_filled_as_far_as_its_length_says) {
    open(132, 50);
    vio::mode_info mode;
    mode.length = 6;  // up to the columns
    // A marker that no call should store: finding it intact shows that nothing was written past
    // the sixth byte.
    mode.row = 0x1234;
    EXPECT_EQ(vio::VioGetMode(&mode, 0), vio::no_error);
    EXPECT_EQ(mode.col, 132);
    EXPECT_EQ(mode.row, 0x1234);
    EXPECT_EQ(mode.length, 6);

    mode.length = 200;  // more than the record: only the record is filled
    EXPECT_EQ(vio::VioGetMode(&mode, 0), vio::no_error);
    EXPECT_EQ(mode.row, 50);
    EXPECT_EQ(mode.length, sizeof(vio::mode_info));

    mode.length = 2;  // not even the first field
    EXPECT_EQ(vio::VioGetMode(&mode, 0), vio::error_invalid_parameter);
}

TEST_F(vio_kbd, reads_stop_at_the_end_of_the_screen) {
    grid().set(79, 24, console::cell{'e', 0x5A});
    std::uint8_t cells[8] = {};
    // The length counts bytes, not cells: eight bytes ask for four cells, but from column 78 two
    // are left, so 4 comes back. The second cell, the one set above, is then at cells[2] and
    // cells[3].
    std::uint16_t length = sizeof cells;
    EXPECT_EQ(vio::VioReadCellStr(cells, &length, 24, 78, 0), vio::no_error);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(cells[2], 'e');
    EXPECT_EQ(cells[3], 0x5A);

    char text[5] = {};
    // Character reads use one byte a cell, so a single byte comes back from the last column.
    length = 4;
    EXPECT_EQ(vio::VioReadCharStr(text, &length, 24, 79, 0), vio::no_error);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(text[0], 'e');

    // A refused read also sets the length to 0, so a caller that ignores the code finds no
    // characters to use.
    length = 4;
    EXPECT_EQ(vio::VioReadCharStr(text, &length, 25, 0, 0), vio::error_vio_row);
    EXPECT_EQ(length, 0);
}

TEST_F(vio_kbd, the_cursor_shape_is_kept_and_its_attribute_hides_the_cursor) {
    // The negative start and end must come back unchanged, not clamped, since a caller may save a
    // shape and restore it later.
    const vio::cursor_info hidden{-90, -100, 0, vio::cursor_hidden};
    EXPECT_EQ(vio::VioSetCurType(&hidden, 0), vio::no_error);
    EXPECT_FALSE(grid().cursor_visible);
    vio::cursor_info read;
    EXPECT_EQ(vio::VioGetCurType(&read, 0), vio::no_error);
    EXPECT_EQ(read.start, -90);
    EXPECT_EQ(read.end, -100);
    EXPECT_EQ(read.attribute, vio::cursor_hidden);

    // Visibility follows the attribute, so setting a shape with attribute 0 shows the cursor
    // again.
    const vio::cursor_info shown{6, 7, 1, 0};
    vio::VioSetCurType(&shown, 0);
    EXPECT_TRUE(grid().cursor_visible);
    vio::VioGetCurType(&read, 0);
    EXPECT_EQ(read.start, 6);
    EXPECT_EQ(read.attribute, 0);
}

TEST_F(vio_kbd, the_test_queue_is_peeked_then_taken) {
    vio::key_info key;
    EXPECT_EQ(vio::KbdPeek(&key, 0), vio::no_error);
    // An empty queue is no error for a peek, which reports it through status 0. The waiting read
    // below must fail instead of blocking, or the test would hang.
    EXPECT_EQ(key.status, 0);  // nothing queued and no terminal
    EXPECT_EQ(vio::KbdCharIn(&key, vio::key_wait, 0), vio::error_no_keyboard);

    vio::testing::kbd_queue_push('q', 0x10);
    // The peek leaves the key queued, so the read after it gets the same 'q'; the last read finds
    // the queue empty.
    vio::KbdPeek(&key, 0);
    EXPECT_EQ(key.character, 'q');
    EXPECT_EQ(key.status, vio::key_complete);
    vio::KbdCharIn(&key, vio::key_wait, 0);
    EXPECT_EQ(key.character, 'q');
    EXPECT_EQ(key.scan, 0x10);
    vio::KbdCharIn(&key, vio::key_no_wait, 0);
    EXPECT_EQ(key.status, 0);
}

TEST(vio_terminal_keys, bytes_become_keystrokes) {
    const struct {
        const char* name;
        std::string bytes;
        // Settles an unfinished sequence: true means wait for more bytes, false means take the Esc
        // as a key by itself.
        bool more_may_follow;
        // Bytes consumed, not bytes given: "\x1b[Bxyz" uses 3 and leaves xyz for the next call,
        // and the broken "\x1b[1" uses 1, leaving "[1".
        std::size_t used;
        // Cursor and editing keys give character 0xE0 and function keys 0, so the scan code tells
        // them apart; 'a' and 'A' share scan 0x1E.
        std::uint8_t character, scan;
    } cases[] = {
        {"letter", "a", true, 1, 'a', 0x1E},
        {"shifted letter", "A", true, 1, 'A', 0x1E},
        {"Enter", "\r", true, 1, 13, 0x1C},
        {"Backspace as DEL", "\x7f", true, 1, 8, 0x0E},
        {"Ctrl+C", "\x03", true, 1, 3, 0x2E},
        {"Up, CSI", "\x1b[A", true, 3, 0xE0, 0x48},
        {"Up, SS3", "\x1bOA", true, 3, 0xE0, 0x48},
        {"PgDn", "\x1b[6~", true, 4, 0xE0, 0x51},
        {"Delete", "\x1b[3~", true, 4, 0xE0, 0x53},
        {"Home, VT220", "\x1b[1~", true, 4, 0xE0, 0x47},
        {"F1", "\x1bOP", true, 3, 0, 0x3B},
        {"F5", "\x1b[15~", true, 5, 0, 0x3F},
        {"F10", "\x1b[21~", true, 5, 0, 0x44},
        {"F1, Linux console", "\x1b[[A", true, 4, 0, 0x3B},
        {"a sequence and more", "\x1b[Bxyz", true, 3, 0xE0, 0x50},
        {"a lone Esc", "\x1b", false, 1, 27, 0x01},
        {"Esc before a letter", "\x1bx", true, 1, 27, 0x01},
        {"a sequence that never ended", "\x1b[1", false, 1, 27, 0x01},
    };
    for (const auto& c : cases) {
        vio::key_info key;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(vio::decode_terminal_key(bytes, c.bytes.size(), c.more_may_follow, &key), c.used) << c.name;
        EXPECT_EQ(key.character, c.character) << c.name;
        EXPECT_EQ(key.scan, c.scan) << c.name;
        EXPECT_EQ(key.status, vio::key_complete) << c.name;
    }
    // Each of these could still grow into a known sequence, so the decoder uses nothing and
    // returns 0. "\x1b[1" is also in the table above, where no more bytes may follow and it yields
    // Esc.
    for (const std::string partial : {"\x1b", "\x1b[", "\x1b[1", "\x1b[15", "\x1bO"}) {
        vio::key_info key;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(partial.data());
        EXPECT_EQ(vio::decode_terminal_key(bytes, partial.size(), true, &key), 0u) << "waits after " << partial.size();
    }
}

}  // namespace
