// The area scan: every area of FBASES.DAT in file order, over an output
// chosen when it starts (scan_output.h), with an observer told of what it
// finds (scan_observer.h). A repair writes, for each non-empty .DIR, a .NEW
// beside it, with the referenced description blocks copied, cleaned, to
// extended.new and renumbered from 0 across all areas, and the draft of the
// swap journal; EXTENDED.DAT and every .DIR are only read. The check makes
// the same records and blocks and compares them with the live files
// instead, writing nothing. A .DIR that an earlier area named (the same
// file, however the area record spells or reaches it) is scanned with that
// area alone. Also the opening and closing of FBASES.DAT and
// EXTENDED.DAT, which both do alike.
#pragma once

#include <cstdint>

#include "repair/state/run_state.h"
#include "repair/scan/scan_observer.h"

namespace repair {

struct check_findings;

// Opens FBASES.DAT (deny none) and counts its whole area records, and opens
// EXTENDED.DAT (or the board's file `extended_file`: a check of the
// backups reads extended.old) for reading with `extended_sharing`:
// the repair denies others the file, the read-only check shares it.
void open_areas_and_descriptions(run_state& run, int extended_sharing,
                                 board_file extended_file = &board_paths::extended);

// Takes removed_bytes, EXTENDED.DAT's length less `repaired_length`, and
// closes EXTENDED.DAT and FBASES.DAT. True when the two lengths differ.
bool close_areas_and_descriptions(run_state& run, std::int64_t repaired_length);

// The repair's scan. Works on the run state's open data files and counters;
// writes the draft of the swap journal (run.journal), EXTENDED.DAT first and
// then every .DIR it read, and leaves it open for the replacement.
//
// In a run whose version says 146-byte records (one not forced), each .DIR
// is judged as the scan reads it by the forced run's rule
// (repair/formats/dir_layout.h): one that reads as 148 bytes, a .DIR from a
// newer board, ends the run before the swap with 255, naming it after this
// line (long_records_line). The check counts such .DIR files instead.
//
// True when a record or block written differs from the one read (a record
// renumbered or left without its block, a block the cleaning changed).
bool scan_areas(run_state& run);

// The check's scan: the same reads and counters, under shared locks, with
// nothing written; what a repair would write goes into `findings`.
void check_areas(run_state& run, check_findings& findings);

}  // namespace repair
