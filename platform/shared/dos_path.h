// The parts of a DOS-form path that mean the same on every host: the drive
// prefix, its mapping by VELTRASK_DRIVE_X, and the split of a search pattern.
#pragma once

#include <string>
#include <string_view>

namespace platform::shared {

// "X:" at the start, X an ASCII letter.
bool has_drive_prefix(std::string_view path);

enum class drive_mapping {
    none,      // the path has no drive prefix
    mapped,    // its drive is mapped: `host` holds the mapped path
    unmapped,  // it has a drive prefix that VELTRASK_DRIVE_X does not map
};
// Replaces the drive prefix "X:" of `path` with the directory named by the
// environment variable VELTRASK_DRIVE_X (letter in upper case), the way a
// DOS emulator mounts a folder as a drive. The rest follows after one
// `separator` ("X:" followed directly by a name means that directory too:
// "D:RENEGADE.EXE"); `path` must already use `separator` for its own.
drive_mapping map_drive(std::string_view path, char separator, std::string& host);

// Splits a DOS-form search pattern into its directory part (with its drive
// and final separator, possibly empty) and its name part:
// "D:\BBS\*.NEW" -> "D:\BBS\" and "*.NEW"; "D:*.NEW" -> "D:" and "*.NEW".
void split_directory_and_name(const char* path, std::string& directory, std::string& name);

}  // namespace platform::shared
