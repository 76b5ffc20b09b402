// What the read-only check finds while it scans: whether a repair would
// write anything other than the live files hold, and the damage and
// leftovers it sees on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "repair/findings/findings_list.h"
#include "repair/formats/text_buffer.h"
#include "repair/scan/check_sources.h"

namespace repair {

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
    // .DIR files of 148-byte records on a board whose version says 146,
    // which a repair refuses, and the first of them.
    std::int32_t long_record_dirs = 0;
    path_buffer first_long_record_dir;
    // Areas whose .DIR is not there, at which a repair stops, and the first.
    std::int32_t missing_dirs = 0;
    path_buffer first_missing_dir;
    // Which blocks of EXTENDED.DAT a record points to: once, and more than once.
    std::vector<bool> referenced;
    std::vector<bool> referenced_again;

    // A listing check's list; nullptr when there is none.
    findings_list* list = nullptr;
    // For the list, records by their number in the whole scan (from 0):
    // the first record to point to each block (4 bytes a block), and where
    // each area's records begin.
    std::vector<std::int32_t> first_holder;
    std::vector<std::int32_t> area_starts;
};

// A record, the scan's `ordinal`-th (from 0), points to block `index`, which
// lies (at least in part) inside EXTENDED.DAT. True when an earlier record
// pointed to it already.
bool note_block_reference(check_findings& findings, std::int32_t index, std::int32_t ordinal);

// The area's records begin with the scan's `ordinal`-th; areas come in
// FBASES.DAT order.
void note_area_start(check_findings& findings, std::int32_t ordinal);

// For a listing check: the first record that pointed to block `index`, as
// "area A record R" (numbers from 1).
std::string first_holder_of(const check_findings& findings, std::int32_t index);

}  // namespace repair
