/*
 * Reads journal entries with a different answer to failure on each side of the commit: a draft
 * entry gets one try, a committed one a second try through a reopened file.
 */
#include "repair/swap/swap_entry_reads.h"

#include "repair/formats/text_buffer.h"
#include "repair/io/run_ending.h"
#include "repair/state/journal_failure.h"

namespace repair {

void read_draft_entry(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (!journal_read(journal, index, entry)) end_run_if_journal_failed(journal, journal_read_failure(journal));
}

bool try_read_committed_entry(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (journal_read(journal, index, entry)) return true;
    const std::int32_t count = journal.count;
    // The path is copied because the close and the reopen both work on the object that holds it.
    const path_buffer path = journal.path;
    journal_close(journal);
    // The count must match as well: if 6 entries were known and the reopened journal has 5, the
    // read fails rather than going on with a different list.
    return journal_open(journal, path.text) && journal.count == count && journal_read(journal, index, entry);
}

void read_committed_entry(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (!try_read_committed_entry(journal, index, entry)) fail_reading_committed(journal);
}

void fail_reading_committed(const journal_file& journal) {
    path_buffer words;
    journal_failure_words(journal, words);
    end_run_saying("Error reading \"%s\".", journal.path.text,
                   "The swap is not finished; the next run of VELTRASK finishes it.", words.text);
}

}  // namespace repair
