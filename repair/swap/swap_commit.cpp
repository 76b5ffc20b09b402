/*
 * Turns a failed journal sync or commit into the end of the run, so a caller that gets control
 * back can go on to its next step.
 */
#include "repair/swap/swap_commit.h"

#include "repair/formats/text_buffer.h"
#include "repair/io/failure_words.h"
#include "repair/io/run_ending.h"

namespace repair {

void sync_swap_draft(journal_file& journal) {
    const journal_result synced = journal_sync(journal);
    if (synced.outcome != journal_outcome::done) fail_writing(journal.path.text, synced.failure);
}

void commit_swap(journal_file& journal, const board_paths& board) {
    const journal_result commit = journal_commit(journal, board);
    if (commit.outcome == journal_outcome::done) return;
    const path_buffer& final_path = board.journal;
    // This ends the run for a plain failure, so the lines below serve the remaining outcome, where
    // the journal could not be deleted again and must be announced as staying.
    if (commit.outcome == journal_outcome::failed) fail_writing(final_path.text, commit.failure);
    path_buffer words;
    failure_words(commit.failure, words);
    end_run_saying("Error writing \"%s\".", final_path.text,
                   "Nothing is replaced yet, but the journal stays: the next run makes the swap.", words.text);
}

}  // namespace repair
