// What a check reads and what it compares with. The plain check reads the
// live files and compares what a repair would make of them with those same
// files, which the repair would write over. The undo's checks read one set
// (the live files, or the backups of the last repair) and compare with the
// other, each compared file read in step with what the scan makes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"

namespace repair {

struct check_findings;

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

// A compared file, opened deny none and read from its start.
struct compared_file {
    platform::stream* file = nullptr;  // nullptr: there is no such file
    path_buffer path;
    std::int32_t length = 0;           // 0 when there is none
    std::int32_t position = 0;
};

// Opens the file at `path`; one that is not there is left closed, one that
// is there but will not open ends the run as any failed open does.
void compared_open(compared_file& compared, const path_buffer& path);

// Compares `made` with the compared file's next `size` bytes; past its end
// is a difference.
void compared_next(check_findings& findings, compared_file& compared, const void* made, std::size_t size);

// True when the compared file holds no more than was compared: its length
// is the length of what a repair makes.
bool compared_all(const compared_file& compared);

void compared_close(compared_file& compared);

}  // namespace repair
