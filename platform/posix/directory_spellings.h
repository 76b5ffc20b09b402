// What the entries of a directory are called on disk, learned by one listing
// and kept while the directory shows no change. A name that is not spelled
// exactly as on disk (or not there at all, as a file about to be created)
// then costs a stat of its directory instead of a listing, so a run over
// thousands of files in one directory lists it once, not once a file.
//
// A few directories are kept, the most recently used first; each keeps its
// names in one block of text. The layer's own changes (a file created,
// renamed or deleted) are entered as they happen, so they do not make the
// directory count as changed; any other change of the directory's
// modification time, inode or size makes the next lookup list it afresh.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

namespace platform::posix {

// The entry of host directory `directory` ("" for the current one) that
// matches `component` ignoring ASCII case, the first such in byte order;
// else, for a component outside ASCII, the entry that its code page 437
// spelling in UTF-8 names, exactly or else ignoring case. Empty when there
// is none or the directory cannot be read.
std::string case_blind_match(const std::string& directory, std::string_view component);

// The spelling under which `name`, which matches no entry of `directory`,
// is made: as given, unless it lies outside ASCII and the directory holds
// an entry of the same base name (the part before the last '.') in its
// UTF-8 spelling and none in its own bytes. So the .NEW and .OLD made beside
// a .DIR that lies in UTF-8 are in UTF-8 too.
std::string spelling_of_new_entry(const std::string& directory, std::string_view name);

// The name on disk of the entry `name` of host directory `directory`, which
// lstat found under that spelling (`info`). Where the directory matches
// names ignoring case (an SMB share, a FAT volume), a spelling of another
// case finds the entry too, so the listing's spelling is taken; elsewhere
// `name` itself. Whether a file system matches so is tried once per device:
// lstat of `name` with its letters' case turned finds the very same file.
std::string on_disk_spelling(const std::string& directory, std::string_view name, const struct stat& info);

// True when lstat found the entry at host path `path` (`info`) on a device
// that on_disk_spelling found to match names ignoring case, while the
// directory's listing holds no name that matches it: the SMB client keeps
// an entry of one spelling after the file went under another, so lstat of
// a name renamed away may still succeed.
bool listing_lacks(const std::string& path, const struct stat& info);

// The layer's own change to the entry at host path `path`: it was created
// (added) or removed.
void note_entry_added(const std::string& path);
void note_entry_removed(const std::string& path);
// Renamed from one path to another: one stamp taken for both where they
// share their directory.
void note_entry_renamed(const std::string& from, const std::string& to);

// Forgets every directory learned.
void forget_directory_spellings();

}  // namespace platform::posix
