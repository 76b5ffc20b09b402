// What a run that ends before its swap is committed leaves behind: nothing
// of its own. Every file the run creates or cuts to write afresh
// (extended.new, each .NEW, the journal's draft) is noted when it is opened;
// once the program's streams are closed at its end, the files noted are
// deleted, unless the swap's journal has taken them over. Files the run did
// not write are never touched, and the deletion changes neither the
// failure's message nor its exit code.
#pragma once

#include <cstdint>

namespace repair {

// The run has created, or cut to length 0, the file at `path` to write it.
void note_file_made(const char* path);

// The swap's journal is committed: the files made belong to its swap now,
// for this run or the next to finish, and stay however the run ends.
void keep_files_made();

// The swap was put back whole and its journal deleted: the files made are
// of no use again, and go at the end as before the commit.
void discard_files_made();

// The bytes that the files noted hold now on the disk `device`
// (platform::file_stamp's device): what the run has written there so far.
std::int64_t bytes_of_files_made(std::uint64_t device);

// Deletes the files noted, unless they are kept, and forgets them. The
// program end calls it after closing every stream (a file in use cannot be
// deleted); tests that replace the program end call it themselves.
void remove_files_made();

}  // namespace repair
