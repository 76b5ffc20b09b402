// What a check reads and what it compares with. The plain check reads the
// live files and compares what a repair would make of them with those same
// files, which the repair would write over. The undo's checks read one set
// (the live files, or the backups of the last repair) and compare with the
// other, each compared file read in step with what the scan makes.
#pragma once

#include "repair/formats/board_paths.h"
#include "repair/journal/swap_journal.h"

namespace repair {

// An area's file as the scan names it in its journal entry: the .DIR
// (live), or the .OLD beside it (backup).
using area_file = path_buffer journal_entry::*;

// The files a check reads (EXTENDED.DAT's pair, in the data directory, and
// the file of the pair beside each area's .DIR) and compares with; nullptr
// compares with what is read.
struct check_sources {
    board_file extended_read = &board_paths::extended;
    area_file dir_read = &journal_entry::live;
    board_file extended_compared = nullptr;
    area_file dir_compared = nullptr;
};

// The plain check.
inline constexpr check_sources live_files{};
// Is each live file what a repair of its backup makes? (The undo may go on.)
inline constexpr check_sources backups_against_live{&board_paths::extended_old, &journal_entry::backup,
                                                    &board_paths::extended, &journal_entry::live};
// Is each backup what a repair of its live file makes? (Undone already.)
inline constexpr check_sources live_against_backups{&board_paths::extended, &journal_entry::live,
                                                    &board_paths::extended_old, &journal_entry::backup};

}  // namespace repair
