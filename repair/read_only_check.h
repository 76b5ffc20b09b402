// The read-only check: the same locate, version gate and scan as a repair,
// with every file opened read-only under a shared lock and nothing written.
// What a repair would write is compared with the live files instead, so the
// check's figures are the repair's, and it can tell whether a repair would
// change anything. It also notes the damage and leftovers that it sees.
#pragma once

#include <cstdint>
#include <vector>

#include "repair/compared_file.h"
#include "repair/path_buffer.h"

namespace repair {

struct run_state;

struct check_findings {
    check_sources sources = live_files;  // what the check reads and compares with
    // Stop the scan at the first difference: all that is asked is whether there is one.
    bool stop_at_difference = false;
    bool would_change = false;          // some file a repair writes would differ from the live one
    path_buffer first_difference;       // the compared file where that was seen first
    std::int32_t blocks_outside = 0;    // records whose block lies outside EXTENDED.DAT
    std::int32_t shared_blocks = 0;     // blocks that several records point to
    std::int32_t part_record_dirs = 0;  // .DIR files that end in a part-record
    std::int32_t stray_new_files = 0;   // .NEW files beside the .DIRs
    bool journal_left = false;          // a swap journal of an interrupted run
    std::int32_t linked_files = 0;      // linked .DIR files and EXTENDED.DAT, which a repair refuses
    // Which blocks of EXTENDED.DAT a record points to: once, and more than once.
    std::vector<bool> referenced;
    std::vector<bool> referenced_again;
};

// A record points to block `index`, which lies (at least in part) inside
// EXTENDED.DAT.
void note_block_reference(check_findings& findings, std::int32_t index);

// A repair would write `written` where the live file holds `live` (nullptr:
// beyond its end); `file` names the compared file.
void compare_output(check_findings& findings, const void* written, const void* live, std::size_t size,
                    const char* file);

// Runs the check over the located BBS (data_dir and lines_per_desc set) and
// ends the program: 0 when a repair would change nothing, 1 when it would
// change something; failures end it as in a repair.
[[noreturn]] void run_check(run_state& run);

}  // namespace repair
