// Every state of a swap, the repair's (repair/swap/file_replacement.h) and
// the undo's (repair/swap/undo_swap.h), and the function that makes each
// transition.
//
//   UNTOUCHED    Nothing replaced: every live file as the run found it (from
//                CLEARED on, without the files CLEARED deleted).
//   DRAFTED      The journal's draft (veltrask.jnd) names every pair, and
//                the repair's new files (extended.new, each .NEW) are
//                written.
//   SYNCED       The new files and the draft are on stable storage.
//   CHECKED      Every live file is the one the run read, unchanged and of
//                one name; every new file is the one it wrote.
//   CLEARED      No file stands in a rename's way (a repair's old backups,
//                the undo's left-over new files), and their deletions are on
//                stable storage.
//   COMMITTED    The draft is the journal (veltrask.jnl), its name on stable
//                storage; the files the run made are the journal's now.
//   RENAMING     The pairs step forward one by one in journal order: those
//                before the current one done, those after it not begun.
//   RENAMED      Every pair done.
//   FINISHED     Every pair's directory and the journal's deletion are on
//                stable storage: the swap is made.
//   LEFT         The journal stays, each pair in a state of its own kind,
//                for the next run to finish.
//
// Before COMMITTED nothing is replaced, and however the run ends, the
// program's end deletes the files it made (repair/io/files_made.h): the
// board is UNTOUCHED again. From COMMITTED on, the journal tells the way.
//
//   UNTOUCHED -> DRAFTED     the scan (repair/scan/area_scan.h); the undo's write_journal
//   DRAFTED   -> SYNCED      sync_new_files (file_replacement.cpp), the draft through
//                            sync_swap_draft (swap_commit.h); the undo's write_journal, the same
//   SYNCED    -> CHECKED     check_before_swap (file_replacement.cpp); check_unchanged (undo_swap.cpp)
//   CHECKED   -> CLEARED     delete_stale_files (stale_file_deletes.h)
//   CLEARED   -> COMMITTED   commit_swap (swap_commit.h), through journal_commit
//   CLEARED   -> LEFT        commit_swap, where the journal's name may not be on disk and it
//                            cannot be deleted again
//   COMMITTED -> UNTOUCHED   swap_all (file_replacement.cpp), where the journal cannot be read
//                            before the first rename: it is deleted
//   COMMITTED -> RENAMING    repair_steps_forward (repair_pair.h), undo_steps_forward
//                            (undo_pair.h): the first pair's first step
//   RENAMING  -> RENAMED     the same, the last pair's last step
//   RENAMING  -> UNTOUCHED   a rename fails: rollback_pair (swap_rollback.h) takes each pair
//                            made back, newest first (repair_steps_back, undo_steps_back), and
//                            rollback_clears_journal deletes the journal
//   RENAMING  -> LEFT        the same, where a pair cannot be put back, or its directory or
//                            the journal's deletion cannot be made to reach the disk
//   RENAMED   -> FINISHED    complete_swap (swap_completion.h)
//   RENAMED   -> LEFT        complete_swap, where a directory or the journal's deletion
//                            cannot be made to reach the disk
//   COMMITTED to RENAMED -> LEFT   the run killed or the power cut; the committed journal
//                            unreadable (fail_reading_committed, swap_entry_reads.h)
//   LEFT      -> FINISHED    the next run's finish_interrupted_swap (swap_recovery.h): every
//                            pair told (swap_steps_made) and stepped forward, never back
//                            (swap_steps_forward), then their directories synced and the
//                            journal deleted; where any of it fails, the journal stays LEFT
//
// Each pair's own state is told by its files alone, which a power cut keeps
// (repair_pair.h and undo_pair.h say how): the steps it has made, and under
// which of its three names each of its two files stands.
//
//   a repair's pair (journal_kind::swap)     an undo's pair (journal_kind::undo_swap)
//   made  live     backup   new              made  live      backup    new
//   0     scanned  -        written          0     repaired  original  -
//   1     -        scanned  written          1     repaired  -         original
//   2     written  scanned  -                2     -         repaired  original
//                                            3     original  repaired  -
//
// The functions below take a pair of either kind to its own kind's.
#pragma once

#include "repair/journal/swap_journal.h"

namespace repair {

inline constexpr int swap_state_unknown = -1;

// The steps a pair of `kind` takes: repair_steps, or undo_steps.
int swap_steps(journal_kind kind);

// How many of the pair's steps are made, or swap_state_unknown when its
// files are in none of its kind's states.
int swap_steps_made(const journal_entry& entry);

// Makes the pair's steps from `made` on. Returns the steps made when it
// stops: all of them, or the step whose rename failed.
int swap_steps_forward(const journal_entry& entry, int made);

// Takes the pair's first `made` steps back. Returns the steps still made
// when it stops: 0, or one more than the step whose rename back failed.
int swap_steps_back(const journal_entry& entry, int made);

}  // namespace repair
