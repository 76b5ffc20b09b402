/*
 * Makes the names, titles, descriptions and filler bytes of a sample BBS. Area names and titles
 * depend on the index alone, while the other public functions draw from the caller's
 * sample_random, so the order and number of draws shape everything after them. Adding or dropping
 * one draw changes all later output for the same seed. put_pstring leaves the tail of its field to
 * fill_stale.
 */
#include "tools/sample_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace sample {
namespace {

constexpr const char* well_known_areas[] = {
    "GENERAL", "UTILS", "GAMES", "GRAPHICS", "MUSIC", "DOCS", "COMMS", "PROGRAM",
    "BBSUTIL", "DOORS", "OS2", "WINDOWS", "HAMRADIO", "SCIENCE", "TEXTS", "UPLOADS",
};
// Paired with well_known_areas by position, and the count comes from that table alone, so change
// both together.
constexpr const char* well_known_titles[] = {
    "General Files", "Utilities", "Games and Demos", "Graphics and Images", "Music and MOD Files",
    "Documents and Text", "Communications", "Programming", "BBS Utilities", "Door Programs",
    "OS/2 Programs", "Windows Programs", "Amateur Radio", "Science and Education", "Text Files",
    "New Uploads",
};
constexpr int well_known_count = static_cast<int>(std::size(well_known_areas));

constexpr const char* name_prefixes[] = {
    "PKZ", "ARJ", "LHA", "QEDIT", "TELIX", "QMODEM", "DOOM", "WOLF", "TDRAW", "RGUTIL", "BNU",
    "X00", "FDOOR", "GTPOW", "ANSI", "VGA", "SBLAST", "MODPLAY", "GIFVIEW", "NEWS", "TREK",
    "LORD", "TW2002", "SCAN", "MEMMAP", "DSZ", "ZMODEM", "4DOS", "QEMM", "CSHOW", "VPIC",
};
constexpr const char* extensions[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF", "ZOO", "ARC", "COM", "DOC"};

constexpr const char* words[] = {
    "The",       "best",     "shareware", "utility",   "for",      "your",     "BBS",      "system",
    "v2.04g",    "v1.10",    "release",   "with",      "full",     "source",   "code",     "and",
    "docs",      "ANSI",     "color",     "editor",    "fast",     "file",     "transfer", "protocol",
    "Zmodem",    "support",  "Requires",  "386",       "or",       "better",   "640K",     "RAM",
    "VGA",       "graphics", "Sound",     "Blaster",   "compatible", "game",   "of",       "space",
    "trading",   "multi-node", "door",    "FOSSIL",    "driver",   "needed",   "Registered", "version",
    "unlocks",   "all",      "features",  "Freeware",  "from",     "the",      "author",   "of",
    "QEdit",     "New",      "in",        "this",      "update:",  "bug",      "fixes",    "OS/2",
    "Windows",   "DOS",      "archive",   "viewer",    "menu",     "driven",   "setup",    "Uploaded",
    "by",        "SysOp",    "Checked",   "virus",     "free",     "Nodelist", "FidoNet",  "echo",
    "mail",      "tosser",   "packer",    "offline",   "reader",   "QWK",      "Blue",     "Wave",
};

// The view's length leaves out the literal's terminator, so cycling through it never yields a zero
// byte.
constexpr std::string_view stale_text =
    "old description deleted by SysOp  C:\\RG\\FILES\\  uploaded 03-14-95  "
    "PKZIP v1.10  ARJ 2.41a  see FILE_ID.DIZ  Registered to Nobody  ";

// Fills digits from the right over a row of zeros: 1000 in 3 digits gives S (28), then R (27), so
// "0RS". A value of 36^digits or more loses its high digits.
std::string base36(int value, int digits) {
    static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0 && value > 0; --i) {
        text[static_cast<std::size_t>(i)] = alphabet[value % 36];
        value /= 36;
    }
    return text;
}

}  // namespace

std::string area_dir_name(int index) {
    if (index < well_known_count) return well_known_areas[index];
    char name[16];
    // Both forms give 8 characters, up to index 999999: 9999 is "AREA9999", 10000 is "AR010000".
    if (index < 10000) {
        std::snprintf(name, sizeof name, "AREA%04d", index);
    } else {
        std::snprintf(name, sizeof name, "AR%06d", index);
    }
    return name;
}

std::string area_title(int index) {
    if (index < well_known_count) return well_known_titles[index];
    return "File Area " + std::to_string(index);
}

std::string dos_file_name(sample_random& random, int serial, int serial_digits) {
    // The prefix gives way to the serial: with 3 digits, "MODPLAY" is cut to "MODPL". The serial
    // thus always ends the base name and keeps it unique whatever prefix is drawn. serial_digits
    // must not exceed 8.
    const std::size_t prefix_room = static_cast<std::size_t>(8 - serial_digits);
    std::string base = std::string(random.pick(name_prefixes)).substr(0, prefix_room) + base36(serial, serial_digits);
    const std::string extension = random.pick(extensions);
    if (random.chance(5)) return base + "." + extension;
    base.resize(8, ' ');
    return base + "." + extension;
}

std::string description_text(sample_random& random, std::size_t limit) {
    const std::size_t target = std::min<std::size_t>(limit, static_cast<std::size_t>(random.between(12, 50)));
    std::string text;
    while (true) {
        const std::string_view word = random.pick(words);
        const std::size_t grown = text.size() + (text.empty() ? 0 : 1) + word.size();
        // The first word that does not fit ends the line; no shorter one is tried. With target 12,
        // "The best" stops at "shareware", which would make 18.
        if (grown > target) break;
        if (!text.empty()) text += ' ';
        text += word;
    }
    // Reached only when limit is below 10, the longest word's length, since the random target is
    // at least 12.
    if (text.empty()) text = std::string(random.pick(words)).substr(0, limit);
    return text;
}

void fill_stale(sample_random& random, std::uint8_t* at, std::size_t count) {
    // Draws once even when count is 0, so a full field advances the generator like any other.
    std::size_t from = random.below(stale_text.size());
    for (std::size_t i = 0; i < count; ++i) {
        at[i] = static_cast<std::uint8_t>(stale_text[from]);
        from = (from + 1) % stale_text.size();
    }
}

void put_pstring(sample_random& random, std::uint8_t* field, std::size_t width, const std::string& text) {
    // Longer text is cut. Width must be 1 to 256, so that width - 1 does not wrap and the length
    // fits its byte.
    const std::size_t length = std::min(text.size(), width - 1);
    field[0] = static_cast<std::uint8_t>(length);
    std::memcpy(field + 1, text.data(), length);
    fill_stale(random, field + 1 + length, width - 1 - length);
}

}  // namespace sample
