// The directory search of platform/file_services.h over a snapshot:
// find_first_file reads every matching entry at once, sorted by name, and
// the search then hands the snapshot out one entry at a time, so renames in
// the directory meanwhile neither skip nor repeat a file. The record's
// handle owns the snapshot. Each platform reads the entries.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace platform::shared {

struct found_entry {
    std::string name;
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;  // DOS-packed
    std::uint16_t date = 0;
    std::int32_t size = 0;
};

// Provided by each platform: every entry of `dos_directory` (the pattern's
// directory part as the program gave it, with its drive and final
// separator; empty for the current directory) whose name matches
// `name_pattern` (name_matches_pattern) and that the attribute mask admits:
// hidden entries need attribute_hidden, directories attribute_directory;
// anything but a regular file or a directory is never found. False when the
// directory cannot be read.
bool read_search_matches(const std::string& dos_directory, const std::string& name_pattern, int attributes,
                         std::vector<found_entry>& entries);

// DOS packs a local time into two words: hours, minutes, seconds / 2; and
// years since 1980, month, day. Times outside 1980..2107 are clamped; no
// time at all (nullptr) is 1 January 1980.
void pack_dos_time(const std::tm* local, std::uint16_t& time, std::uint16_t& date);

}  // namespace platform::shared
