// One keystroke as the keyboard services hand it out, and how a terminal's
// bytes become keystrokes: plain bytes are keys of their own, and the escape
// sequences of the cursor and function keys become extended keys. The
// terminal keyboard calls it; it calls nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console::vio {

// One keystroke.
struct key_info {
    std::uint8_t character = 0;  // 0 or 0xE0 for an extended key
    std::uint8_t scan = 0;       // the key's scan code
    std::uint8_t status = 0;     // key_complete when a keystroke is in the record
    std::uint16_t shift_state = 0;
};
inline constexpr std::uint8_t key_complete = 0x40;

// How the terminal's bytes become keystrokes: the keystroke that the first
// bytes make, and how many bytes it takes; 0 when the bytes so far begin a
// longer escape sequence and `more_may_follow`. Without more to come, a lone
// ESC (or one that starts no known sequence) is the Esc key.
std::size_t decode_terminal_key(const std::uint8_t* bytes, std::size_t length, bool more_may_follow, key_info* key);

}  // namespace console::vio
