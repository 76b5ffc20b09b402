// What search_path_var needs from each platform; the search itself
// (platform/shared/path_search.cpp) is the same everywhere.
#pragma once

#include <string>

namespace platform::shared {

// The separator that joins the current directory and a name ('/', '\').
extern const char host_separator;
// Whether ':' also separates the elements of a list, as in a POSIX PATH (a
// drive letter's colon, the element's second character, never does).
extern const bool colon_separates_elements;

// The current directory; false when it cannot be had.
bool current_directory(std::string& directory);
// The value of the environment variable whose name equals `variable`
// ignoring ASCII case (the first such); false when there is none.
bool environment_value(const char* variable, std::string& value);

}  // namespace platform::shared
