/*
 * Runs terminal output through libvterm and turns the resulting cells back into PC text-mode
 * characters and attributes. The constructor ties the libvterm instance to this object, feed
 * pushes bytes through its parser, and the row readers then build strings cell by cell from the
 * screen's current state. Cursor visibility and scrolling can't be read from cells, so two
 * callbacks record them in the object while bytes are being parsed.
 */
#include "tests/console/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "platform/console/terminal_renderer.h"

namespace testing_support {
namespace {

// libvterm takes large writes badly: a few KiB at a time.
constexpr std::size_t feed_piece = 4096;

// ANSI colour order back to CGA order (the map is its own inverse).
constexpr int cga_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const std::map<char32_t, std::uint8_t>& cp437_bytes() {
    static const std::map<char32_t, std::uint8_t> bytes = [] {
        std::map<char32_t, std::uint8_t> map;
        // Upwards, so that the blank U+0020 reads as 0x20, not as 0x00.
        for (int byte = 0; byte < 256; ++byte)
            map[console::cp437_code_point(static_cast<std::uint8_t>(byte))] = static_cast<std::uint8_t>(byte);
        return map;
    }();
    return bytes;
}

// RGB colours and palette indexes above 15 have no PC equivalent and become the default. Otherwise
// the low three bits are reordered and the intensity bit is kept: index 9 gives 4 | 8 = 12.
int pc_colour(const VTermColor& colour, int default_colour) {
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return default_colour;
    const int index = colour.indexed.idx;
    if (index > 15) return default_colour;
    return cga_colour[index & 0x07] | (index & 0x08);
}

}  // namespace

// libvterm calls these C-style with the pointer registered in the constructor, so that object must
// stay at its address; returning 1 reports the event as handled.
struct vterm_screen_callbacks {
    static int settermprop(VTermProp property, VTermValue* value, void* user) {
        if (property == VTERM_PROP_CURSORVISIBLE) static_cast<vterm_screen*>(user)->cursor_visible_ = value->boolean;
        return 1;
    }
    static int sb_pushline(int, const VTermScreenCell*, void* user) {
        ++static_cast<vterm_screen*>(user)->scrolled_rows_;
        return 1;
    }
};

namespace {
// The entries are positional and must follow libvterm's field order. libvterm keeps the pointer,
// so the table needs static lifetime.
const VTermScreenCallbacks screen_callbacks = {
    nullptr,                               // damage
    nullptr,                               // moverect
    nullptr,                               // movecursor
    vterm_screen_callbacks::settermprop,   // settermprop
    nullptr,                               // bell
    nullptr,                               // resize
    vterm_screen_callbacks::sb_pushline,   // sb_pushline
    nullptr,                               // sb_popline
};
}  // namespace

// libvterm takes rows before columns, the reverse of this constructor.
vterm_screen::vterm_screen(int columns, int rows)
    : vterm_(vterm_new(rows, columns)), screen_(nullptr), columns_(columns), rows_(rows) {
    if (!vterm_) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    // Registered before the reset, so that properties the reset sets reach the object too.
    vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
    vterm_screen_reset(screen_, 1);
}

// This also frees the screen obtained from the instance, so screen_ must not be freed separately.
vterm_screen::~vterm_screen() { vterm_free(vterm_); }

void vterm_screen::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), feed_piece);
        // The parser keeps its state between writes, so a sequence cut at a piece boundary carries
        // on in the next.
        vterm_input_write(vterm_, bytes.data(), piece);
        bytes.remove_prefix(piece);
    }
    vterm_screen_flush_damage(screen_);
}

std::uint8_t vterm_screen::character_at(int column, int row) const {
    VTermScreenCell cell{};
    // A position outside the screen reads as a blank instead of failing.
    if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell)) return ' ';
    if (cell.chars[0] == 0) return ' ';
    const auto found = cp437_bytes().find(cell.chars[0]);
    return found == cp437_bytes().end() ? '?' : found->second;
}

std::uint8_t vterm_screen::attribute_at(int column, int row) const {
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell)) return 0x07;
    const int foreground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 0x07 : pc_colour(cell.fg, 0x07);
    // Only three bits fit, since bit 7 is blink: background index 12 becomes 9, then 1, and with
    // foreground index 9 the attribute is 0x1C.
    const int background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0x00 : pc_colour(cell.bg, 0x00) & 0x07;
    return static_cast<std::uint8_t>(foreground | (background << 4) | (cell.attrs.blink ? 0x80 : 0x00));
}

std::string vterm_screen::row_text(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) text += static_cast<char>(character_at(column, row));
    return text;
}

// Cell n occupies characters 2n and 2n + 1.
std::string vterm_screen::row_attributes(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", attribute_at(column, row));
        text += hex;
    }
    return text;
}

int vterm_screen::cursor_row() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row;
}

int vterm_screen::cursor_column() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col;
}

}  // namespace testing_support
