/*
 * Gathers what a check of one board finds, shows it as messages and turns it into exit code 0 or
 * 1. run_check owns one check_findings, which the journal test, the area scan, the closing of the
 * files and the linked file count fill in turn; the verdict and the exit code are both read from
 * it. The list of findings is optional and travels as a pointer that is null when none was asked
 * for. The order counts: the length test at closing must come before the verdict, and
 * show_findings before the exit code, as it still adds to the findings.
 */
#include "repair/run/check_run.h"

#include "platform/file_services.h"
#include "repair/board/linked_files.h"
#include "repair/board/record_layout_probe.h"
#include "repair/formats/records.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/exit_codes.h"
#include "repair/io/run_ending.h"
#include "repair/state/run_state.h"
#include "repair/journal/swap_journal.h"
#include "repair/run/board_line.h"
#include "repair/run/statistics.h"
#include "repair/run/undo_check.h"
#include "repair/scan/area_scan.h"
#include "repair/scan/check_findings.h"
#include "repair/swap/swap_recovery.h"
#include "screen/screen.h"

namespace repair {
namespace {

// Sets the path and the kind alone, so the other fields of the line keep their initial values.
void list_journal(const board_paths& board, findings_list& list) {
    finding_line line;
    line.path = board.journal.text;
    line.kind = finding_kind::journal;
    list_finding(list, line);
}

// `format` holds one %li; a count of 0 is not shown.
void show_count(const char* format, std::int32_t count) {
    if (count == 0) return;
    path_buffer line;
    format_message(line, format, static_cast<long>(count));
    screen::show_message(line.text, screen::message_show, 0);
}

// A line that names the file at `path`, in quotes.
void show_quoted(const path_buffer& path) {
    path_buffer named;
    format_message(named, "\"%s\"", path.text);
    screen::show_message(named.text, screen::message_show, 0);
}

// Takes the findings by reference to change them: linked_files is counted here. `undo` is null
// when a swap journal is left, and then no undo verdict is shown.
void show_findings(const run_state& run, check_findings& findings, const undo_assessment* undo) {
    screen::show_message("Check only: no file was written.", screen::message_show, 0);
    path_buffer board;
    board_line(run.board, board);
    screen::show_message(board.text, screen::message_show, 0);
    show_record_size(run);
    show_count("Records whose block lies outside EXTENDED.DAT: %li", findings.blocks_outside);
    show_count("Blocks that several records share: %li", findings.shared_blocks);
    show_count(".DIR files that end in part of a record: %li", findings.part_record_dirs);
    show_count("Stray .NEW files beside the .DIRs: %li", findings.stray_new_files);
    if (findings.journal_left) {
        path_buffer line;
        format_message(line, "An interrupted run left its swap journal: \"%s\"", run.board.journal.text);
        screen::show_message(line.text, screen::message_show, 0);
    }
    if (findings.missing_dirs > 0) {
        show_count("Areas whose .DIR is missing: %li", findings.missing_dirs);
        show_quoted(findings.first_missing_dir);
    }
    // Must run before the verdict below and before run_check works out its exit code, as both read
    // this count. It may also add lines to the list, which is therefore completed later.
    findings.linked_files = count_and_show_linked_files(run.board, findings.list);
    if (findings.long_record_dirs > 0) {
        screen::show_message(long_records_line, screen::message_show, 0);
        show_quoted(findings.first_long_record_dir);
        // For a single file its name says enough, so 1 is passed as 0 and show_count stays silent;
        // with 3 files the name of the first is followed by the count 3.
        show_count(".DIR files that read so: %li", findings.long_record_dirs > 1 ? findings.long_record_dirs : 0);
    }
    path_buffer line;
    format_message(line, "The repaired EXTENDED.DAT would hold %li blocks (Renegade's limit: 65536).",
                   static_cast<long>(repaired_block_count(run)));
    screen::show_message(line.text, screen::message_show, 0);
    warn_of_overwritten_descriptions(run);
    warn_of_block_limit(run);
    if (undo != nullptr) show_undo_verdict(*undo);
    // The last assignment that applies wins, so the tests run from the weakest verdict to the
    // strongest. With two linked files and one missing .DIR, the missing .DIR gives the verdict.
    const char* verdict = findings.would_change ? "A repair would change the files." : "A repair would change nothing.";
    if (findings.linked_files > 0) verdict = "A repair would refuse to run until each linked file is a plain file.";
    if (findings.long_record_dirs > 0) verdict = "A repair would refuse to run until each .DIR reads as 146 bytes.";
    if (findings.missing_dirs > 0) verdict = "A repair would stop at the first missing .DIR.";
    screen::show_message(verdict, screen::message_show, 0);
}

}  // namespace

void run_check(run_state& run, list_form listing) {
    check_findings findings;
    if (listing != list_form::none) findings.list = &open_findings_list(listing);
    choose_record_layout(run, findings.list);
    findings.journal_left = interrupted_swap_exists(run.board);
    // A run now would finish the journal's swap.
    if (findings.journal_left) findings.would_change = true;
    if (findings.journal_left && findings.list != nullptr) list_journal(run.board, *findings.list);
    // Whether the last repair can be undone, unless a swap is half made. Its
    // scans go first, so that the screen shows the check's own.
    undo_assessment undo;
    if (!findings.journal_left) undo = assess_undo(run);
    // Read only, so others may read it meanwhile.
    open_areas_and_descriptions(run, platform::deny_none);
    check_areas(run, findings);
    // A repaired EXTENDED.DAT of another length is a change even where every compared block is
    // equal.
    if (close_areas_and_descriptions(run, blocks_length(run.next_block, run.lines_per_desc)))
        findings.would_change = true;
    show_statistics(run);
    show_findings(run, findings, findings.journal_left ? nullptr : &undo);
    if (findings.list != nullptr) complete_findings_list(*findings.list);
    // A repair that would refuse or stop also gives exit code 1, even when would_change is still
    // false.
    const bool refused = findings.linked_files > 0 || findings.long_record_dirs > 0 || findings.missing_dirs > 0;
    const int code = findings.would_change || refused ? exit_would_change : exit_completed;
    screen::quit_at_row(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(screen::message_row() + 1));
}

}  // namespace repair
