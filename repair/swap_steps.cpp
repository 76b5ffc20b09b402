/*
 * Supplies the work around a swap's renames: clearing names before the commit, reading entries
 * while pairs are moved, and syncing directories before the journal is deleted at the end. An
 * entry that cannot be read before the commit ends the run as a plain read failure; after it, the
 * read is tried again and the journal is kept.
 */
#include "repair/swap_steps.h"

#include "repair/run_failure.h"
#include "screen/screen.h"

namespace repair {

// Only the last directory is remembered, so entries in A, A, B, A cost three syncs. It is recorded
// after a successful sync only, so a failure is not mistaken for a synced directory later.
bool sync_directory_once(directory_syncs& syncs, const journal_entry& entry) {
    if (syncs.any && syncs.last.device == entry.directory.device && syncs.last.inode == entry.directory.inode)
        return true;
    if (platform::sync_directory_of(entry.live.text) != 0) return false;
    syncs.any = true;
    syncs.last = entry.directory;
    return true;
}

void delete_before_commit(journal_file& journal, journal_kind kind, path_buffer journal_entry::* file,
                          void (*cannot_delete)(const journal_entry& entry, std::int32_t index)) {
    journal_entry entry;
    directory_syncs syncs;
    for (std::int32_t i = 0; i < journal.count; ++i) {
        if (!journal_read(journal, i, entry)) fail_reading(journal.path.text);
        if (entry.kind != kind) continue;
        const char* path = (entry.*file).text;
        if (platform::file_access(path, platform::access_exists) != 0) continue;
        platform::delete_file(path);
        // Whether the name is still there decides, not what delete_file returns.
        if (platform::file_access(path, platform::access_exists) == 0) cannot_delete(entry, i);
        if (!sync_directory_once(syncs, entry)) fail_writing(path);
    }
}

void fail_unfinished_swap(const journal_file& journal) {
    end_run_saying("Error reading \"%s\".", journal.path.text,
                   "The swap is not finished; the next run of VELTRASK finishes it.");
}

bool read_committed(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (journal_read(journal, index, entry)) return true;
    // Copied before the journal object is closed and reused. The reopened journal must have the
    // same count, or the index might no longer mean the same entry.
    const std::int32_t count = journal.count;
    const path_buffer path = journal.path;
    journal_close(journal);
    return journal_open(journal, path.text) && journal.count == count && journal_read(journal, index, entry);
}

void read_committed_entry(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (!read_committed(journal, index, entry)) fail_unfinished_swap(journal);
}

void finish_swap(journal_file& journal, const char* data_dir, journal_kind kind) {
    journal_entry entry;
    directory_syncs syncs;
    for (std::int32_t i = 0; i < journal.count; ++i) {
        read_committed_entry(journal, i, entry);
        // Other kinds and successful syncs both move on here; the rest of the loop body is the
        // failure path.
        if (entry.kind != kind || sync_directory_once(syncs, entry)) continue;
        path_buffer reason;
        format_message(reason, "Cannot write the directory of \"%s\" to disk.", entry.live.text);
        screen::show_message(reason.text, screen::message_show, 0);
        screen::show_message("The files were replaced, but a power cut could still undo it.",
                             screen::message_show_and_end, exit_failed);
    }
    // Reached only when no sync failed, as message_show_and_end ends the program above and so
    // keeps the journal.
    journal_close(journal);
    if (!journal_remove(data_dir)) {
        screen::show_message("The files were replaced, but the swap journal could not be deleted for good.",
                             screen::message_show_and_end, exit_failed);
    }
}

void show_swap_paths(const char* from, const char* to) {
    screen::print_at(11, 4, screen::light_grey, "%-52s", from);
    screen::print_at(11, 5, screen::light_grey, "%-52s", to);
}

}  // namespace repair
