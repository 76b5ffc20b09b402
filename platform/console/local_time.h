// A moment as the local date and time in ISO 8601, for the heading of the
// final screen's record, which a log reader matches against the clock.
#pragma once

#include <ctime>
#include <string>

namespace console {

// "2026-12-25T08:46:55+01:00": the local time with its offset from UTC, so
// that runs on machines in other zones (or either side of a change to
// summer time) still sort and compare. Empty when the time cannot be had.
std::string local_time_iso8601(std::time_t moment);

}  // namespace console
