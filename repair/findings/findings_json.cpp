// The JSON Lines form of the list of findings (veltrask --check --list=json).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/cp437_text.h"
#include "repair/findings/findings_list.h"

namespace repair {
namespace {

// A byte of 0x80 and above in a name, as UTF-8: the glyph code page 437
// gives it, as the board's DOS screens showed it. The one use of the glyph
// table here.
void append_cp437_glyph(std::string& text, std::uint8_t byte) { console::append_cp437(text, byte, true); }

constexpr char lower_hex[] = "0123456789abcdef";

// What a UTF-8 sequence's first byte allows: its length (0: no first byte)
// and the range of the byte after it, which rules out overlong forms,
// surrogates and code points past U+10FFFF.
struct utf8_lead {
    std::size_t length;
    std::uint8_t second_low, second_high;
};

utf8_lead utf8_lead_of(std::uint8_t byte) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool is_utf8(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    for (std::size_t at = 0; at < bytes.size();) {
        const utf8_lead lead = utf8_lead_of(byte(at));
        if (lead.length == 0 || at + lead.length > bytes.size()) return false;
        if (lead.length > 1 && (byte(at + 1) < lead.second_low || byte(at + 1) > lead.second_high)) return false;
        for (std::size_t i = at + 2; i < at + lead.length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF) return false;
        at += lead.length;
    }
    return true;
}

// How the bytes of 0x80 and above are taken: as code page 437, or as the
// UTF-8 they already are.
enum class high_bytes { cp437, utf8 };

// A JSON string: '"' and '\' escaped, the control characters (below 32, and
// 127) in their short forms or as \u00XX.
void append_json_string(std::string& text, std::string_view bytes, high_bytes high) {
    text += '"';
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == '"') text += "\\\"";
        else if (byte == '\\') text += "\\\\";
        else if (byte == '\b') text += "\\b";
        else if (byte == '\f') text += "\\f";
        else if (byte == '\n') text += "\\n";
        else if (byte == '\r') text += "\\r";
        else if (byte == '\t') text += "\\t";
        else if (byte < 0x20 || byte == 0x7F) text += {'\\', 'u', '0', '0', lower_hex[byte >> 4], lower_hex[byte & 15]};
        else if (byte >= 0x80 && high == high_bytes::cp437) append_cp437_glyph(text, byte);
        else text += c;
    }
    text += '"';
}

void append_key(std::string& text, const char* key) {
    if (text.size() > 1) text += ',';
    text += '"';
    text += key;
    text += "\":";
}

// A name of the board's: code page 437; null when empty.
void append_name(std::string& text, const char* key, std::string_view bytes) {
    append_key(text, key);
    if (bytes.empty()) text += "null";
    else append_json_string(text, bytes, high_bytes::cp437);
}

void append_number(std::string& text, const char* key, std::int32_t number) {
    append_key(text, key);
    text += number > 0 ? std::to_string(number) : "null";
}

// The path as UTF-8 where it is; else read as code page 437, with its bytes
// in hex beside it, so that the file can still be named exactly.
void append_path(std::string& text, std::string_view path) {
    if (path.empty() || is_utf8(path)) {
        append_key(text, "path");
        if (path.empty()) text += "null";
        else append_json_string(text, path, high_bytes::utf8);
        return;
    }
    append_name(text, "path", path);
    append_key(text, "path_bytes");
    text += '"';
    for (const char c : path) {
        const auto byte = static_cast<std::uint8_t>(c);
        text += {lower_hex[byte >> 4], lower_hex[byte & 15]};
    }
    text += '"';
}

}  // namespace

std::string findings_json_line(const finding_line& line) {
    std::string text = "{";
    append_number(text, "area", line.area);
    append_name(text, "area_name", line.area > 0 ? line.area_name : std::string_view());
    append_path(text, line.path);
    append_number(text, "record", line.record);
    append_name(text, "file_name", line.record > 0 ? line.file_name : std::string_view());
    append_key(text, "finding");
    append_json_string(text, finding_word(line.kind), high_bytes::utf8);
    append_name(text, "detail", line.detail);
    text += "}\n";
    return text;
}

}  // namespace repair
