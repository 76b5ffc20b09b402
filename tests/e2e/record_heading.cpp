/*
 * Matches a heading line against one exact pattern and turns its local time and offset into a UTC
 * moment, giving -1 when the form, letter or offset differs.
 */
#include "tests/e2e/record_heading.h"

#include <regex>

namespace e2e {

std::time_t record_heading_moment(const std::string& line, char letter, const std::string& offset) {
    static const std::regex form(
        R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)([+-])(\d\d):(\d\d) VELTRASK v1\.00(.))");
    std::smatch parts;
    if (!std::regex_match(line, parts, form) || parts[10] != std::string(1, letter)) return -1;
    if (!offset.empty() && parts[7].str() + parts[8].str() + ":" + parts[9].str() != offset) return -1;
    std::tm local{};
    local.tm_year = std::stoi(parts[1]) - 1900;
    local.tm_mon = std::stoi(parts[2]) - 1;
    local.tm_mday = std::stoi(parts[3]);
    local.tm_hour = std::stoi(parts[4]);
    local.tm_min = std::stoi(parts[5]);
    local.tm_sec = std::stoi(parts[6]);
    // timegm takes the fields as UTC, so the offset is subtracted: 08:46:55+01:00 has east = 3600
    // and names 07:46:55 UTC.
    const long east = (parts[7] == "-" ? -1 : 1) * (std::stol(parts[8]) * 3600 + std::stol(parts[9]) * 60);
    return timegm(&local) - east;
}

}  // namespace e2e
