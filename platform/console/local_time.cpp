#include "platform/console/local_time.h"

#include <cstdio>
#include <cstdlib>

namespace console {
namespace {

// Minutes east of UTC, from the two broken-down times of one moment. Day
// numbers across a year's end differ by one whichever way round; the C
// library on Windows has no %z that gives the offset, so it is worked out.
long offset_minutes(const std::tm& local, const std::tm& utc) {
    long days = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
    return ((days * 24 + (local.tm_hour - utc.tm_hour)) * 60) + (local.tm_min - utc.tm_min);
}

}  // namespace

std::string local_time_iso8601(std::time_t moment) {
    // Copies at once: both functions hand out one static record.
    const std::tm* local_record = std::localtime(&moment);
    if (local_record == nullptr) return {};
    const std::tm local = *local_record;
    const std::tm* utc_record = std::gmtime(&moment);
    if (utc_record == nullptr) return {};
    const long offset = offset_minutes(local, *utc_record);
    const long magnitude = std::labs(offset);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

}  // namespace console
