// search_path_var: the current directory, then each element of the list in
// an environment variable.
#include "platform/shared/path_search.h"

#include <cstring>
#include <string_view>

#include "platform/file_services.h"

namespace platform {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Puts head + joiner + name into result if it fits, and tests it with
// file_access mode 0. A candidate that would not fit is skipped.
bool try_candidate(std::string_view head, std::string_view joiner, const char* name, char* result,
                   std::size_t result_size) {
    const std::size_t name_length = std::strlen(name);
    const std::size_t length = head.size() + joiner.size() + name_length;
    if (length >= result_size) return false;
    char* out = result;
    std::memcpy(out, head.data(), head.size());
    out += head.size();
    std::memcpy(out, joiner.data(), joiner.size());
    out += joiner.size();
    std::memcpy(out, name, name_length);
    out[name_length] = '\0';
    if (file_access(result, access_exists) == 0) return true;
    result[0] = '\0';
    return false;
}

bool names_a_place_itself(const char* name) {
    return is_separator(name[0]) || name[0] == '.' || (name[0] != '\0' && name[1] == ':');
}

// Step 1: the current directory.
bool found_in_current_directory(const char* name, char* result, std::size_t result_size) {
    if (file_access(name, access_exists) != 0) return false;
    if (names_a_place_itself(name)) return try_candidate(name, "", "", result, result_size);
    std::string directory;
    if (!shared::current_directory(directory)) return false;
    const bool has_separator = !directory.empty() && is_separator(directory.back());
    const char joiner[] = {shared::host_separator, '\0'};
    return try_candidate(directory, has_separator ? "" : joiner, name, result, result_size);
}

// Where the element that starts at `text` ends: at ';', or at ':' where
// colons separate, unless that ':' is the element's second character.
std::size_t element_length(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0' && text[length] != ';' &&
           !(shared::colon_separates_elements && text[length] == ':' && length != 1))
        ++length;
    return length;
}

}  // namespace

void search_path_var(const char* name, const char* variable, char* result, std::size_t result_size) {
    if (result == nullptr || result_size == 0) return;
    result[0] = '\0';
    if (name == nullptr || name[0] == '\0') return;
    if (found_in_current_directory(name, result, result_size)) return;
    std::string list;
    if (variable == nullptr || !shared::environment_value(variable, list)) return;
    for (const char* element = list.c_str(); *element != '\0';) {
        const std::size_t length = element_length(element);
        if (length > 0) {
            const char last = element[length - 1];
            const bool has_separator = is_separator(last) || last == ':';
            if (try_candidate(std::string_view(element, length), has_separator ? "" : "\\", name, result,
                              result_size)) {
                return;
            }
        }
        element += length;
        if (*element != '\0') ++element;  // the separator
    }
}

}  // namespace platform
