// The keyboard of the terminal that the display shows on, for the Kbd
// stand-in: raw mode, reading the bytes that keys send, and the bell.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console {

// Raw mode on the terminal `fd` for as long as the program runs: keys
// arrive one by one, unechoed, Ctrl+C as a key. Restored at program end. A
// descriptor that is not a terminal is read as it is.
void keyboard_make_raw(int fd);

// Reads what the terminal has within timeout_ms (-1: until something comes)
// into `into`, at most `room` bytes: how many came, 0 when none did, -1 when
// the terminal has ended or failed.
long keyboard_read(int fd, std::uint8_t* into, std::size_t room, int timeout_ms);

// Rings the terminal's bell.
void keyboard_bell(int fd);

}  // namespace console
