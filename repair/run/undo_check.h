// Whether the last repair can be undone, found by two checks that write
// nothing and need no file of their own. The undo puts back the backups the
// last repair kept (extended.old, and a .OLD beside each .DIR it swapped);
// that loses nothing only while the live files are still, byte for byte,
// what a repair of those backups makes, which is a check run over the
// backups, compared with the live files. And once an undo has been made,
// the backups are what a repair of the live files makes: then there is
// nothing to undo.
#pragma once

#include "repair/formats/text_buffer.h"

namespace repair {

struct run_state;

enum class undo_verdict {
    possible,        // every live file is what a repair of its backup makes
    nothing_to_undo, // every backup is what a repair of its live file makes
    no_backup,       // `file` is missing: extended.old, or the .OLD of a non-empty .DIR
    changed,         // `file` is the first that is not what a repair of its backup makes
    linked_backup,   // `file`, a backup to put back, is a symbolic link or has other names
};

// The texts of the verdicts that the check and the undo both show.
inline constexpr char nothing_to_undo_text[] = "Nothing to undo: the backups are what a repair of the live files makes.";
inline constexpr char backup_missing_format[] = "The last repair cannot be undone: \"%s\" is missing.";

struct undo_assessment {
    undo_verdict verdict = undo_verdict::possible;
    path_buffer file;
};

// Reads the board (board, lines_per_desc and the record layout set) under
// shared locks, stopping at the first difference. Failures to open or read
// end the run as in a check.
undo_assessment assess_undo(const run_state& run);

// For the check: one line in the message area saying whether the last
// repair can still be undone, and if not, why.
void show_undo_verdict(const undo_assessment& assessment);

}  // namespace repair
