// Checks shared by the end-to-end repair tests: how a run is started on a
// sample BBS, what a complete run must leave on disk and on the screen, and
// what a run that stops before its first rename must leave alone.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/failure_reasons.h"
#include "tests/e2e/pty_run.h"
#include "tests/e2e/sample_tree.h"
#include "tests/e2e/terminal_screen.h"
#include "tests/e2e/veltrask_run.h"

namespace e2e {

// The host's own PATH, which holds no RENEGADE.EXE: the run finds Renegade's
// files in its current directory, the tree's root.
inline constexpr const char repair_host_path[] = "/usr/bin:/bin";

// Runs the build in the tree's root.
pty_result run_repair(const veltrask_build& build, const sample::sample_bbs& bbs);

// The last message of a run that stopped before its first rename.
inline constexpr char nothing_replaced_line[] = "No file has been replaced.  Aborting...";

// The line of a repair whose new files would hold what the live ones do.
inline constexpr char nothing_needed_repair_line[] =
    "Nothing needed repair: no file was replaced, and the backups were kept.";

// A small tree for a quick run: four areas (one in its own folder, one
// empty), a few orphaned blocks, and the backups of an earlier run.
sample::sample_options small_tree_options(std::uint64_t seed);

inline std::string error_opening(const std::string& path) { return "Error opening \"" + path + "\"."; }

// A path as the program builds it for an area's files: the area's directory
// string (its own for an own-directory area, else the data directory), the
// .DIR's base name and `extension` (".DIR", ".NEW", ".OLD").
std::string area_path(const sample::sample_bbs& bbs, const sample::sample_area& area, const char* extension);

// The whole 148-byte records of `dir` as 146-byte records of the older
// layout: each cut to 146 bytes, with an 8-character upload date.
sample::bytes short_date_records_of(const sample::bytes& dir);

// Writes `content` into the tree at `relative` and keeps `bbs.files` in step.
void put_file(sample::sample_bbs& bbs, const std::string& relative, const sample::bytes& content);

// FBASES.DAT given one more area, last, that names area `index`'s .DIR
// again: as `dir_name`, in the folder `area_dir` (its own) when that is not
// empty.
void add_area_naming(sample::sample_bbs& bbs, std::size_t index, const std::string& dir_name,
                     const std::string& area_dir = "");

// Exit code 0, every file of the tree byte for byte as `expectation.tree_after`
// holds it, and every record's description where it belongs.
void expect_complete_run(const pty_result& result, const sample::sample_bbs& bbs,
                         const sample::repair_expectation& expectation);

// Reads the files a complete run left and follows each record: the new
// .DIR's desc_index must address, in the new EXTENDED.DAT, the block the
// expectation holds for it, and that block must be the one the backup .DIR's
// desc_index addressed in extended.old, cleaned. A block wholly outside the
// old file leaves the record without a description.
void expect_descriptions_follow_their_records(const sample::sample_bbs& bbs,
                                              const sample::repair_expectation& expectation);

// One row as the screen must show it: its text and its attributes (two hex
// digits a cell, as vterm_screen::row_attributes gives them).
struct expected_row {
    std::string text;
    std::string attributes;
};

// The final screen of a complete run, rows 0 to 24: the banner, the notice
// line (checked apart: its text is the program's own), on rows 3 and 4 the
// paths the swaps showed there, in order, each written with "%-52s" over the
// one before (so a longer earlier path leaves its end standing), the
// statistics on rows 6, 7 and 9, everything else blank.
std::vector<expected_row> final_screen_rows(char letter, const std::vector<std::string>& old_file_paths,
                                            const std::vector<std::string>& new_file_paths,
                                            std::int32_t files_processed, std::int32_t files_described,
                                            std::int32_t removed);

// The screen matches `rows`, the notice line is a non-blank row in white, the
// cursor stands at column 1 of row 12 (or of the row below the last of the
// `after_rows` lines that a run shows after it has cleared the message area)
// and the terminal never scrolled.
void expect_final_screen(const vterm_screen& screen, const std::vector<expected_row>& rows, int after_rows = 0);

// final_screen_rows for a tree: the paths of each area swapped, in FBASES
// order. The paths of EXTENDED.DAT's swap (at most 40 + 12 characters) are
// covered by the first area's. `after` are the lines the run shows from row
// 11 on once it has cleared the message area (a forced run's record size).
void expect_final_screen(const vterm_screen& screen, char letter, const sample::sample_bbs& bbs,
                         const sample::repair_expectation& expectation, const std::vector<std::string>& after = {});

// A run that stopped before its first rename: the tree is exactly
// `bbs.files`, every file byte for byte and nothing of the run's own left
// behind (no extended.new, .NEW file or journal draft).
void expect_originals_untouched(const sample::sample_bbs& bbs);

// How a tree stands after a run that failed or was killed part-way: as it
// was before the run, or as a complete repair leaves it, or neither.
enum class tree_state { untouched, repaired, in_between };
std::ostream& operator<<(std::ostream& out, tree_state state);

// What judge_tree lets pass besides the two trees themselves.
struct tree_allowance {
    // Untouched: the backups of an earlier run (extended.old, .OLD files of
    // `bbs.files`) may be gone, as a run deletes them just before it commits
    // its swap.
    bool stale_backups_gone = false;
    // Repaired: veltrask.jnl may still be there (every pair of it done).
    bool journal_left = false;
    // Untouched: the run's partial files (extended.new, .NEW files, the
    // journal's draft) may stay behind, as a killed run leaves them. A run
    // that ends by itself leaves none.
    bool partial_files_left = false;
    // Files of the tree (relative paths) that another program made, which
    // the run must leave where they are.
    std::vector<std::string> foreign_files = {};
};

struct tree_verdict {
    tree_state state = tree_state::in_between;
    std::vector<std::string> from_untouched;  // how the tree differs from the one before the run
    std::vector<std::string> from_repaired;   // and from the one a complete repair leaves

    // The state and, when in between, both lists of differences.
    std::string describe() const;
};

// Reads the tree and judges it against `bbs.files` and `expectation.tree_after`.
tree_verdict judge_tree(const sample::sample_bbs& bbs, const sample::repair_expectation& expectation,
                        tree_allowance allowance = {});

// Which text each record must be shown: the block it pointed to before any
// repair, or that block cleaned, as a complete repair leaves it.
enum class record_texts { before, after };

// Follows every record of each area's live .DIR into the live EXTENDED.DAT:
// every record is there in its place, with its file name, and points to the
// text the expectation holds for it, never to another record's text.
void expect_record_texts(const sample::sample_bbs& bbs, const sample::repair_expectation& expectation,
                         record_texts texts);

// The screen of a DOS-build run that ended with `messages` from row 11
// (0-based row 10) in light red, the cursor at `cursor_row` (0-based),
// column 1. Each message is expected as that build shows it: cut at its
// format limit of 79 characters (a message naming a long path is longer).
void expect_messages(const vterm_screen& screen, const std::vector<std::string>& messages, int cursor_row);

}  // namespace e2e
