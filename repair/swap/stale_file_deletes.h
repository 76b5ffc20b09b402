// The deletions before the journal's commit of the files that would stand
// in a rename's way: a repair's old backups, which would block the live
// file's rename and leave its pair in no state a swap passes through, and
// the undo's left-over new files, whose names are its way through. One that
// a power cut brought back would do the same, so each deletion is on stable
// storage before the commit.
#pragma once

#include "repair/formats/text_buffer.h"
#include "repair/journal/swap_journal.h"

namespace repair {

// Deletes the file that `file` names in each entry of `kind` where it is
// there, and syncs the directory of each. A file that stays refuses the
// swap with `refusal` (one %s, for its path), nothing replaced; a failed
// sync is a failed write.
void delete_stale_files(journal_file& journal, journal_kind kind, path_buffer journal_entry::* file,
                        const char* refusal);

}  // namespace repair
