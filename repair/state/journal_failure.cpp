/*
 * Turns a journal step's result into the end of the run, unless that step's outcome is done.
 */
#include "repair/state/journal_failure.h"

#include "repair/io/checked_io.h"

namespace repair {

void end_run_if_journal_failed(const journal_file& journal, const journal_result& result) {
    if (result.outcome == journal_outcome::done) return;
    fail_call(journal.path.text, result.call, result.failure, result.words.text);
}

}  // namespace repair
