// Reading a directory's entries through the system-call table.
#pragma once

#include <functional>
#include <string>

namespace platform::posix {

// Calls `each` with the name of every entry of host directory `directory`
// ("" for the current one), "." and ".." left out. False when the directory
// cannot be opened or read to its end.
bool for_each_entry(const std::string& directory, const std::function<void(const char* name)>& each);

}  // namespace platform::posix
