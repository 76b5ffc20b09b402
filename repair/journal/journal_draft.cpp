/*
 * Starts the draft with journal_begin and then appends EXTENDED.DAT's swap, which so becomes entry
 * 0, its fresh_stamp and mark left at their defaults.
 */
#include "repair/journal/journal_draft.h"

#include "repair/io/checked_io.h"

namespace repair {

journal_result begin_journal(journal_file& journal, const board_paths& board,
                             const platform::file_stamp& extended_stamp, const path_buffer& extended_new_path) {
    // A failure goes straight back, since the append needs the open stream.
    if (const journal_result begun = journal_begin(journal, board); begun.outcome != journal_outcome::done)
        return begun;
    journal_entry entry;
    entry.kind = journal_kind::swap;
    entry.stamp = extended_stamp;
    entry.live = board.extended;
    entry.backup = board.extended_old;
    entry.fresh = extended_new_path;
    stamp_directory_of(entry.live, entry.directory);
    disk_spelling_of(entry.live, entry.live_on_disk);
    return journal_append(journal, entry);
}

}  // namespace repair
