// From the paths the program builds to the paths of the host.
//
// The program builds DOS-form paths (an optional drive letter and colon,
// backslash separators); data written by a native port of the BBS holds host
// paths. Both are translated the same way:
// - '\' becomes '/';
// - a drive prefix "X:" becomes the host directory named by the environment
//   variable VELTRASK_DRIVE_X (letter in upper case), the way a DOS emulator
//   mounts a folder as a drive; "X:" followed directly by a name means that
//   directory too ("D:RENEGADE.EXE"). An unmapped drive names nothing;
// - every other path passes through as a host path;
// - each component is looked up ignoring ASCII letter case: the entry of
//   exactly that spelling wins, else the first entry in byte order that
//   matches ignoring case. A component outside ASCII is looked up by its
//   bytes as they stand, and then by its code page 437 spelling in UTF-8
//   (Renegade wrote its names under DOS; a copy through NTFS, dosemu2 or a
//   Samba share holds them in UTF-8). A component that matches nothing
//   keeps the spelling given, so a file created under the result gets that
//   spelling, and one created where a matching entry exists reuses that
//   entry; only a name outside ASCII beside an entry of its base name in
//   UTF-8 is made in UTF-8 too (spelling_of_new_entry).
#pragma once

#include <string>
#include <sys/stat.h>

namespace platform::posix {

// The host path of the entry `path` names. False (errno ENOENT) when the path
// is empty or names an unmapped drive.
bool host_path_of(const char* path, std::string& host);

// What the lookup learned of the entry the path names, so that a caller
// needs no second look: `exists` with what lstat said of it (a link is
// reported as unknown, as a stat would follow it), or `missing`.
struct entry_seen {
    enum { unknown, exists, missing } state = unknown;
    struct stat info {};
};
bool host_path_of(const char* path, std::string& host, entry_seen& seen);

// The lookup remembers the last directory it resolved; this forgets it.
void forget_resolved_directories();

// The directory part of a host path, without its last separator: "/a/b" for
// "/a/b/c", "/" for "/c", "." for "c".
std::string host_directory_of(const std::string& host);

// DOS's read-only attribute on the host: the owner may not write the file.
// Judged by the mode bits, not by access(2), so a run as root treats such a
// file exactly as a run as its owner does.
inline bool is_read_only(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

}  // namespace platform::posix
