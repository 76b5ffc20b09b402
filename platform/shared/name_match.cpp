// Case-blind name comparison and wildcard matching.
#include "platform/shared/name_match.h"

namespace platform::shared {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool names_equal_ignoring_case(std::string_view a, std::string_view b) {
    // Folding maps one byte to one byte, so names of different lengths can never be equal.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

namespace {

// Iterative wildcard match with one backtrack point: the last '*' seen.
bool wildcard_match(std::string_view name, std::string_view pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t star = std::string_view::npos;  // pattern index after the last '*'
    std::size_t star_name = 0;                  // name index that '*' has reached
    while (n < name.size()) {
        // Tested before the literal comparison, so a '*' in the pattern is a wildcard even where
        // the name holds a '*' too. It starts by taking no characters.
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes behind it:
            // "*.new" on "a.new.new" first stops at the second '.', then succeeds once '*' covers
            // "a.new".
            p = star;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool name_matches_pattern(std::string_view name, std::string_view pattern) {
    if (wildcard_match(name, pattern)) return true;
    const bool any_extension = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
    // "README" fails "*.*" for want of a '.', then matches the remaining "*". Names with a '.' are
    // kept out, or "a?b.*" would find "a.b".
    return any_extension && name.find('.') == std::string_view::npos &&
           wildcard_match(name, pattern.substr(0, pattern.size() - 2));
}

}  // namespace platform::shared
