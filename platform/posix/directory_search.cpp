// The entries that a directory search finds on POSIX (the snapshot and its
// handing out are platform/shared/directory_snapshot.cpp). Names beginning
// with '.' count as hidden.
#include <algorithm>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/directory_listing.h"
#include "platform/posix/host_path.h"
#include "platform/posix/syscalls.h"
#include "platform/shared/directory_snapshot.h"
#include "platform/shared/name_match.h"

namespace platform::shared {

namespace {

// The entry as the search reports it, or false when the attribute mask
// leaves it out.
bool describe_entry(const std::string& directory, const char* name, int attributes, found_entry& found) {
    const bool hidden = name[0] == '.';
    if (hidden && (attributes & attribute_hidden) == 0) return false;
    // The slash is added only where missing, so "/" and "A" give "/A"; back() needs a directory
    // that is not empty.
    const std::string path = directory + (directory.back() == '/' ? "" : "/") + name;
    struct stat info;
    // stat follows symbolic links, so a link is described as its target; a dangling link, or an
    // entry deleted since it was listed, is left out without failing the search.
    if (posix::syscalls().stat(path.c_str(), &info) != 0) return false;
    const bool is_directory = S_ISDIR(info.st_mode);
    // Directories need their bit in the mask, regular files pass without one, and devices, pipes
    // and sockets are left out.
    if (is_directory ? (attributes & attribute_directory) == 0 : !S_ISREG(info.st_mode)) return false;

    found.name = name;
    found.attribute = static_cast<std::uint8_t>(is_directory ? attribute_directory : attribute_archive);
    if (hidden) found.attribute |= attribute_hidden;
    if (posix::is_read_only(info)) found.attribute |= attribute_read_only;
    std::tm local{};
    const std::time_t when = info.st_mtim.tv_sec;
    pack_dos_time(localtime_r(&when, &local), found.time, found.date);
    // Capped while still an off_t, before the narrowing: a file of 3,000,000,000 bytes is reported
    // as 2,147,483,647 rather than as a negative size.
    found.size = static_cast<std::int32_t>(
        std::min<off_t>(is_directory ? 0 : info.st_size, std::numeric_limits<std::int32_t>::max()));
    return true;
}

}  // namespace

bool read_search_matches(const std::string& dos_directory, const std::string& name_pattern, int attributes,
                         std::vector<found_entry>& entries) {
    std::string directory = ".";
    if (!dos_directory.empty() && !posix::host_path_of(dos_directory.c_str(), directory)) return false;
    // The pattern is tried first, so only matching names cost a stat. When reading breaks off the
    // result is false, but entries keeps the matches added so far.
    return posix::for_each_entry(directory, [&](const char* name) {
        if (!name_matches_pattern(name, name_pattern)) return;
        found_entry found;
        if (describe_entry(directory, name, attributes, found)) entries.push_back(std::move(found));
    });
}

}  // namespace platform::shared
