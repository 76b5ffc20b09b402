#include "platform/console/terminal_keys.h"

#include <string_view>

namespace console::vio {
namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t grey_key = 0xE0;  // character of the cursor-block keys
constexpr std::uint8_t function_key = 0;

struct terminal_sequence {
    std::string_view bytes;
    std::uint8_t character;
    std::uint8_t scan;
};

// What xterm, the VT220 family and the Linux console send for the keys that
// have no character.
constexpr terminal_sequence terminal_sequences[] = {
    {"\x1b[A", grey_key, 0x48},     {"\x1bOA", grey_key, 0x48},     // Up
    {"\x1b[B", grey_key, 0x50},     {"\x1bOB", grey_key, 0x50},     // Down
    {"\x1b[C", grey_key, 0x4D},     {"\x1bOC", grey_key, 0x4D},     // Right
    {"\x1b[D", grey_key, 0x4B},     {"\x1bOD", grey_key, 0x4B},     // Left
    {"\x1b[H", grey_key, 0x47},     {"\x1bOH", grey_key, 0x47},     // Home
    {"\x1b[1~", grey_key, 0x47},    {"\x1b[7~", grey_key, 0x47},    //
    {"\x1b[F", grey_key, 0x4F},     {"\x1bOF", grey_key, 0x4F},     // End
    {"\x1b[4~", grey_key, 0x4F},    {"\x1b[8~", grey_key, 0x4F},    //
    {"\x1b[2~", grey_key, 0x52},    {"\x1b[3~", grey_key, 0x53},    // Ins, Del
    {"\x1b[5~", grey_key, 0x49},    {"\x1b[6~", grey_key, 0x51},    // PgUp, PgDn
    {"\x1bOP", function_key, 0x3B}, {"\x1b[11~", function_key, 0x3B}, {"\x1b[[A", function_key, 0x3B},  // F1
    {"\x1bOQ", function_key, 0x3C}, {"\x1b[12~", function_key, 0x3C}, {"\x1b[[B", function_key, 0x3C},  // F2
    {"\x1bOR", function_key, 0x3D}, {"\x1b[13~", function_key, 0x3D}, {"\x1b[[C", function_key, 0x3D},  // F3
    {"\x1bOS", function_key, 0x3E}, {"\x1b[14~", function_key, 0x3E}, {"\x1b[[D", function_key, 0x3E},  // F4
    {"\x1b[15~", function_key, 0x3F}, {"\x1b[[E", function_key, 0x3F},                                  // F5
    {"\x1b[17~", function_key, 0x40}, {"\x1b[18~", function_key, 0x41},                                 // F6, F7
    {"\x1b[19~", function_key, 0x42}, {"\x1b[20~", function_key, 0x43},                                 // F8, F9
    {"\x1b[21~", function_key, 0x44},                                                                   // F10
};

// Scan codes of a US keyboard, by the characters of each key row (unshifted
// and shifted), starting with the row's first scan code.
struct key_row {
    std::string_view plain;
    std::string_view shifted;
    std::uint8_t first_scan;
};
constexpr key_row key_rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

std::uint8_t scan_code_of(std::uint8_t character) {
    switch (character) {
        case 8: return 0x0E;   // Backspace
        case 9: return 0x0F;   // Tab
        case 13: return 0x1C;  // Enter
        case 27: return 0x01;  // Esc
        case ' ': return 0x39;
        default: break;
    }
    // Ctrl with a letter: the letter's key.
    if (character >= 1 && character <= 26) character = static_cast<std::uint8_t>('a' + character - 1);
    for (const key_row& row : key_rows) {
        for (const std::string_view keys : {row.plain, row.shifted}) {
            const std::size_t at = keys.find(static_cast<char>(character));
            if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan + at);
        }
    }
    return 0;
}

key_info ordinary_key(std::uint8_t character) {
    if (character == 0x7F) character = 8;  // terminals send DEL for Backspace
    return key_info{character, scan_code_of(character), key_complete, 0};
}

}  // namespace

std::size_t decode_terminal_key(const std::uint8_t* bytes, std::size_t length, bool more_may_follow, key_info* key) {
    if (!bytes || !key || length == 0) return 0;
    if (bytes[0] != escape) {
        *key = ordinary_key(bytes[0]);
        return 1;
    }
    const std::string_view have(reinterpret_cast<const char*>(bytes), length);
    bool may_grow = false;
    for (const terminal_sequence& sequence : terminal_sequences) {
        if (have.starts_with(sequence.bytes)) {
            *key = key_info{sequence.character, sequence.scan, key_complete, 0};
            return sequence.bytes.size();
        }
        if (sequence.bytes.starts_with(have)) may_grow = true;
    }
    if (may_grow && more_may_follow) return 0;
    *key = ordinary_key(escape);
    return 1;
}

}  // namespace console::vio
