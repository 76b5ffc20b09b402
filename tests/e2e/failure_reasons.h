// The reasons that stand on the row below an "Error opening", "Error
// reading" or "Error writing" line, as the program words them.
#pragma once

#include <string>

namespace e2e::reason {

inline constexpr char in_use[] = "It is in use by another program.";
inline constexpr char not_found[] = "There is no such file or directory.";
// In its place for an area's .DIR that is not there: what the area needs.
inline constexpr char missing_dir[] = "An area without files needs an empty .DIR of this name.";
inline constexpr char access_denied[] = "Access is denied.";
// The beginning of the words: what the run needed and had follow.
inline constexpr char disk_full[] = "The disk is full: the run ";
inline constexpr char too_large[] = "The file has grown past the size limit.";
inline constexpr char device_error[] = "The disk or the network failed to read or write it.";
inline std::string drive_unmapped(char letter) {
    return std::string("Drive ") + letter + ": is not mapped: set VELTRASK_DRIVE_" + letter +
           " to the folder that holds it.";
}

}  // namespace e2e::reason
