// Confines the changes that the POSIX file services make to one folder.
//
// The guard points the entries of the system-call table that create, change,
// rename or delete files at checks that pass the call on (to the entry that
// was there before) only when every path it changes lies below the folder.
// Reading stays allowed anywhere.
//
// A changing call on a path outside the folder ends the process with
// abort(), naming the call and the path, when the call would reach an
// existing entry there (or, for a call that creates, an existing directory).
// When there is nothing for it to reach, the call fails with the error it
// would have had (ENOENT, ENOTDIR) without being made: damaged data may well
// name a directory that does not exist, and following such a name is no
// fault of the program.
//
// Writes, truncations and changes of owner, mode or ACL through a
// descriptor are allowed only on descriptors that the guard saw opened for
// writing below the folder.
//
// Paths are compared after lexical normalisation (relative paths resolved
// against the current directory, "." and ".." folded). That suffices because
// nothing below the folder is a symbolic link: the program creates none, and
// the fuzz target writes none.
#pragma once

#include <string>

namespace fuzz {

// Installs the checks for the folder `root` (absolute, without symbolic
// links in it). Call it again after platform::posix::reset_for_tests(), which
// puts the real calls back. Installing twice without a reset keeps the
// first installation's inner entries.
void confine_writes_to(const std::string& root);

// `path` (absolute, or relative to `directory`) lies strictly below `root`.
bool lies_below(const std::string& path, const std::string& directory, const std::string& root);

}  // namespace fuzz
