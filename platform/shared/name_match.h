// Name comparisons that ignore ASCII letter case, as DOS and OS/2 compare
// file names. Bytes outside A-Z and a-z compare exactly.
#pragma once

#include <string_view>

namespace platform::shared {

char ascii_lower(char c);

bool names_equal_ignoring_case(std::string_view a, std::string_view b);

// Whether `name` matches `pattern`, where '*' stands for any run of
// characters (none included) and '?' for exactly one. A pattern ending in
// ".*" also matches a name without a '.' (as "*.*" finds every file on DOS).
bool name_matches_pattern(std::string_view name, std::string_view pattern);

}  // namespace platform::shared
