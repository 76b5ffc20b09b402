// What a check reads and what it compares with. The plain check reads the
// live files and compares what a repair would make of them with those same
// files, which the repair would write over. The undo's checks read one set
// (the live files, or the backups of the last repair) and compare with the
// other, each compared file read in step with what the scan makes.
#pragma once

namespace repair {

// The names a check reads (EXTENDED.DAT's, in the data directory, and the
// extension that replaces ".DIR" beside each area's .DIR) and compares
// with; nullptr compares with what is read.
struct check_sources {
    const char* extended_read = "extended.dat";
    const char* dir_read = ".DIR";
    const char* extended_compared = nullptr;
    const char* dir_compared = nullptr;
};

// The plain check.
inline constexpr check_sources live_files{};
// Is each live file what a repair of its backup makes? (The undo may go on.)
inline constexpr check_sources backups_against_live{"extended.old", ".OLD", "extended.dat", ".DIR"};
// Is each backup what a repair of its live file makes? (Undone already.)
inline constexpr check_sources live_against_backups{"extended.dat", ".DIR", "extended.old", ".OLD"};

}  // namespace repair
