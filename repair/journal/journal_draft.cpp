#include "repair/journal/journal_draft.h"

#include "platform/file_services.h"
#include "repair/io/checked_io.h"

namespace repair {

journal_result begin_journal(journal_file& journal, const board_paths& board,
                             const platform::file_stamp& extended_stamp, const path_buffer& extended_new_path) {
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

journal_result remember_area(journal_draft& draft, journal_file& journal, const journal_entry& entry) {
    const auto [known, first] = draft.entries_by_file.try_emplace({entry.stamp.device, entry.stamp.inode}, journal.count);
    if (first) return journal_append(journal, entry);
    // Reading it back writes out what it holds first; a failure there is a
    // failed write.
    if (platform::stream_start_writeback(journal.file) != 0)
        return {journal_outcome::failed, platform::last_failure(), call_kind::write, {}};
    journal_entry earlier;
    if (!journal_read(journal, known->second, earlier)) return journal_read_failure(journal);
    // Its .NEW was written again just now: the swap must find it so.
    earlier.fresh_stamp = entry.fresh_stamp;
    return journal_rewrite(journal, known->second, earlier);
}

}  // namespace repair
