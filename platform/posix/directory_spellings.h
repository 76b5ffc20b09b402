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

namespace platform::posix {

// The entry of host directory `directory` ("" for the current one) that
// matches `component` ignoring ASCII case, the first such in byte order;
// empty when there is none or the directory cannot be read.
std::string case_blind_match(const std::string& directory, std::string_view component);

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
