#include "repair/journal/journal_draft.h"

#include "repair/io/checked_io.h"

namespace repair {

void begin_journal(run_state& run, const path_buffer& extended_new_path) {
    journal_begin(run.journal, run.data_dir);
    journal_entry entry;
    entry.kind = journal_kind::swap;
    entry.stamp = run.extended_stamp;
    join_path(entry.live, {run.data_dir, "extended.dat"});
    join_path(entry.backup, {run.data_dir, "extended.old"});
    entry.fresh = extended_new_path;
    stamp_directory_of(entry.live, entry.directory);
    disk_spelling_of(entry.live, entry.live_on_disk);
    journal_append(run.journal, entry);
}

}  // namespace repair
