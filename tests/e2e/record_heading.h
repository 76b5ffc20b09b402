// The first line of the final screen's plain-text record: the run's start as
// local time in ISO 8601, then the version, "2026-12-25T08:46:55+01:00
// VELTRASK v1.00D". What the tests of the POSIX and the Windows programs
// read it with.
#pragma once

#include <ctime>
#include <string>

namespace e2e {

// The moment the heading names, from its local time and its offset; -1
// when `line` is not such a heading of the build `letter`, or when `offset`
// is given ("+05:30") and the heading's is another.
std::time_t record_heading_moment(const std::string& line, char letter, const std::string& offset = "");

}  // namespace e2e
