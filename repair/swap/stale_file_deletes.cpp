/*
 * Deletes one chosen file of each entry of a kind, judging each deletion by whether the name is
 * still there, then syncs the touched directories together at the end.
 */
#include "repair/swap/stale_file_deletes.h"

#include "platform/file_services.h"
#include "repair/io/run_ending.h"
#include "repair/swap/directory_syncs.h"
#include "repair/swap/swap_entry_reads.h"

namespace repair {

void delete_stale_files(journal_file& journal, journal_kind kind, path_buffer journal_entry::* file,
                        const char* refusal) {
    directory_syncs syncs;
    for_each_swap_entry(
        journal, read_draft_entry,
        [&](const journal_entry& entry, std::int32_t) {
            // `file` is a pointer to member, so the caller picks the path: &journal_entry::backup
            // selects the old backups.
            const char* path = (entry.*file).text;
            // An entry without the file notes no directory, so nothing is synced on its account.
            if (platform::file_access(path, platform::access_exists) != 0) return;
            platform::delete_file(path);
            if (platform::file_access(path, platform::access_exists) == 0) end_before_replacing(refusal, path);
            note_directory_change(syncs, entry, path);
        },
        kind);
    if (path_buffer failed; !sync_changed_directories(syncs, failed)) fail_writing(failed.text);
}

}  // namespace repair
