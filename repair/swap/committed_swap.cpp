/*
 * Walks the entries of a swap journal on both sides of its commit, with a different answer to
 * failure on each. Before it, an unreadable entry, a file that will not go or a failed sync ends
 * the run with nothing replaced; after it, an unreadable entry is tried once more, and the journal
 * is left for the next run if that fails too. finish_swap comes last and removes the journal.
 */
#include "repair/swap/committed_swap.h"

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/run_ending.h"
#include "repair/swap/directory_syncs.h"
#include "screen/screen.h"

namespace repair {

void refuse_naming(const char* format, const char* path) {
    path_buffer reason;
    format_message(reason, format, path);
    end_before_replacing(reason.text);
}

void read_draft_entry(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (!journal_read(journal, index, entry)) fail_reading_journal(journal);
}

void fail_unfinished_swap(const journal_file& journal) {
    path_buffer words;
    journal_failure_words(journal, words);
    end_run_saying("Error reading \"%s\".", journal.path.text,
                   "The swap is not finished; the next run of VELTRASK finishes it.", words.text);
}

bool read_committed(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (journal_read(journal, index, entry)) return true;
    // The count and the path are copied before the close, since the same journal object is closed
    // and opened again. The reopened journal must show the same count, or its entry is not taken.
    const std::int32_t count = journal.count;
    const path_buffer path = journal.path;
    journal_close(journal);
    return journal_open(journal, path.text) && journal.count == count && journal_read(journal, index, entry);
}

void read_committed_entry(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (!read_committed(journal, index, entry)) fail_unfinished_swap(journal);
}

void delete_before_commit(journal_file& journal, journal_kind kind, path_buffer journal_entry::* file,
                          const char* refusal) {
    directory_syncs syncs;
    for_each_swap_entry(
        journal, read_draft_entry,
        [&](const journal_entry& entry, std::int32_t) {
            const char* path = (entry.*file).text;
            if (platform::file_access(path, platform::access_exists) != 0) return;
            platform::delete_file(path);
            // The delete's own result is not used: a file counts as gone only when this second
            // look no longer finds it, and only then is its directory noted for the sync.
            if (platform::file_access(path, platform::access_exists) == 0) refuse_naming(refusal, path);
            note_directory_change(syncs, entry, path);
        },
        kind);
    if (path_buffer failed; !sync_changed_directories(syncs, failed)) fail_writing(failed.text);
}

void report_not_restored(const journal_entry& entry) {
    path_buffer reason;
    format_message(reason, "Could not put back \"%s\"", entry.live.text);
    screen::show_message(reason.text, screen::message_show, 0);
}

bool sync_changed_directories_or_report(directory_syncs& syncs) {
    path_buffer failed;
    if (sync_changed_directories(syncs, failed)) return true;
    path_buffer reason;
    format_message(reason, "Cannot write the directory of \"%s\" to disk.", failed.text);
    screen::show_message(reason.text, screen::message_show, 0);
    return false;
}

void finish_swap(journal_file& journal, const char* data_dir, journal_kind kind) {
    directory_syncs syncs;
    for_each_swap_entry(
        journal, read_committed_entry, [&syncs](const journal_entry& entry, std::int32_t) { note_directory_change(syncs, entry); },
        kind);
    // The order matters: the journal goes only after the directories of the renamed files are on
    // disk. Were it removed earlier, a power cut could undo a rename with no journal left to
    // finish it from.
    if (!sync_changed_directories_or_report(syncs)) {
        screen::show_message("The files were replaced, but a power cut could still undo it.",
                             screen::message_show_and_end, exit_failed);
    }
    journal_close(journal);
    if (!journal_remove(data_dir)) {
        screen::show_message("The files were replaced, but the swap journal could not be deleted for good.",
                             screen::message_show_and_end, exit_failed);
    }
}

}  // namespace repair
