// Code page 437: its glyphs, and names in Unicode.
#include "platform/shared/code_page_437.h"

namespace platform::shared {
namespace {

// Code page 437 as the PC shows it, control bytes included (0x00 a blank).
constexpr char16_t cp437_table[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20-27
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28-2F
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30-37
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38-3F
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40-47
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48-4F
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50-57
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58-5F
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60-67
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68-6F
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70-77
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78-7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// Names take bytes below this as plain ASCII and use the table only from here up; the screen
// functions use the whole table.
constexpr int first_high_byte = 0x80;

}  // namespace

// The table has an entry for each of the 256 byte values, so the index needs no range check.
char32_t cp437_code_point(std::uint8_t byte) { return cp437_table[byte]; }

// Printable ASCII maps to itself without a search. U+007F is left out of that range because byte
// 0x7F shows U+2302, so U+007F, like U+000D, matches no entry and gives the fallback.
std::uint8_t cp437_byte_of(char32_t code_point, std::uint8_t fallback) {
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<std::uint8_t>(code_point);
    // From 0x01: 0x00 shares U+0020 with the blank, which the line above gives.
    for (int byte = 1; byte < 256; ++byte)
        if (cp437_table[byte] == code_point) return static_cast<std::uint8_t>(byte);
    return fallback;
}

// Byte 0x0D stays U+000D here, where cp437_code_point gives U+266A; byte 0x82 gives U+00E9 in
// both.
char32_t cp437_name_code_point(std::uint8_t byte) { return byte < first_high_byte ? byte : cp437_table[byte]; }

// Undoes cp437_name_code_point. On false, `byte` keeps the value it had.
bool cp437_name_byte(char32_t code_point, std::uint8_t& byte) {
    if (code_point < first_high_byte) {
        byte = static_cast<std::uint8_t>(code_point);
        return true;
    }
    // Starting at 0x80 refuses the glyphs of the low bytes: U+266A or U+2302 is no part of a name,
    // although the table holds both.
    for (int high = first_high_byte; high < 256; ++high) {
        if (cp437_table[high] == code_point) {
            byte = static_cast<std::uint8_t>(high);
            return true;
        }
    }
    return false;
}

// Picks one, two or three bytes by the size of the code point, which must lie below U+10000.
// U+00E9 becomes C3 A9, and U+2592 becomes E2 96 92.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        // Every code page 437 glyph lies in the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::string utf8_of_cp437(std::string_view name) {
    std::string utf8;
    // A lower bound only: each byte from 0x80 up grows to two or three bytes of UTF-8.
    utf8.reserve(name.size());
    for (const char c : name) append_utf8(utf8, cp437_name_code_point(static_cast<std::uint8_t>(c)));
    return utf8;
}

// Decodes from left to right, and an empty input succeeds with an empty name. On false, `name`
// holds the part decoded so far. Since `name` is cleared first, `utf8` must not view its contents.
bool cp437_of_utf8(std::string_view utf8, std::string& name) {
    name.clear();
    for (std::size_t at = 0; at < utf8.size();) {
        // Where char is signed, 0xC3 is negative and would pass for ASCII without the cast.
        if (static_cast<std::uint8_t>(utf8[at]) < first_high_byte) {
            name += utf8[at++];
            continue;
        }
        // UTF-8 is prefix-free: at most one glyph's spelling starts here.
        std::size_t matched = 0;
        // Encodes each high glyph and compares it with the text at `at`, instead of decoding the
        // text. C3 A9 matches byte 0x82, and `at` then moves on by two.
        for (int high = first_high_byte; high < 256 && matched == 0; ++high) {
            std::string spelling;
            append_utf8(spelling, cp437_table[high]);
            if (utf8.substr(at).starts_with(spelling)) {
                name += static_cast<char>(high);
                matched = spelling.size();
            }
        }
        // Reached by a sequence cut short, a stray continuation byte, or a character outside the
        // code page, such as U+20AC or a combining accent.
        if (matched == 0) return false;
        at += matched;
    }
    return true;
}

}  // namespace platform::shared
