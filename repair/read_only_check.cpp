/*
 * Works out whether a repair would change the board's files, and tells it on the screen and in the
 * exit code. run_check hangs one check_findings on the run; note_block_reference and
 * compare_output add to such findings, and close_after_check adds the comparison of lengths. The
 * findings are shown after that, and the exit code is worked out last because showing them also
 * counts the linked files.
 */
#include "repair/read_only_check.h"

#include <cstring>

#include "platform/file_services.h"
#include "repair/area_scan.h"
#include "repair/data_files.h"
#include "repair/linked_files.h"
#include "repair/path_buffer.h"
#include "repair/record_layout_probe.h"
#include "repair/run_driver.h"
#include "repair/run_failure.h"
#include "repair/run_state.h"
#include "repair/statistics.h"
#include "repair/swap_journal.h"
#include "repair/swap_recovery.h"
#include "repair/undo_check.h"
#include "screen/screen.h"

namespace repair {
namespace {

// Also the code where linked files would make a repair refuse, even if nothing else would change.
constexpr int exit_would_change = 1;

void close_after_check(run_state& run) {
    path_buffer extended, fbases;
    join_path(extended, {run.data_dir, "extended.dat"});
    join_path(fbases, {run.data_dir, "FBASES.DAT"});
    // Multiplied in 64 bits, so that many blocks of a large size do not overflow.
    const std::int64_t repaired_length =
        std::int64_t{run.next_block} * static_cast<std::int64_t>(block_size(run.lines_per_desc));
    const std::int32_t live_length = file_length(run.extended, extended.text);
    // A difference in length is a change by itself: a live file with extra bytes at its end could
    // match in every byte compared and still be cut.
    if (repaired_length != live_length) run.findings->would_change = true;
    // Negative where the repaired file would be longer: 1000 live bytes against 1200 repaired give
    // -200.
    run.removed_bytes = static_cast<std::int32_t>(live_length - repaired_length);
    close_or_fail(run.extended, extended.text);
    close_or_fail(run.fbases, fbases.text);
    // Cleared so that nothing later uses or closes the streams again.
    run.extended = run.fbases = nullptr;
}

// `format` holds one %li; a count of 0 is not shown.
void show_count(const char* format, std::int32_t count) {
    if (count == 0) return;
    path_buffer line;
    format_message(line, format, static_cast<long>(count));
    screen::show_message(line.text, screen::message_show, 0);
}

void show_findings(const run_state& run, const undo_assessment* undo) {
    check_findings& findings = *run.findings;
    screen::show_message("Check only: no file was written.", screen::message_show, 0);
    if (run.version_forced)
        show_count("File records read as %li bytes, as the .DIR files show.",
                   static_cast<std::int32_t>(run.file_layout.size));
    show_count("Records whose block lies outside EXTENDED.DAT: %li", findings.blocks_outside);
    show_count("Blocks that several records share: %li", findings.shared_blocks);
    show_count(".DIR files that end in part of a record: %li", findings.part_record_dirs);
    show_count("Stray .NEW files beside the .DIRs: %li", findings.stray_new_files);
    if (findings.journal_left) {
        path_buffer journal, draft;
        journal_paths(run.data_dir, journal, draft);
        path_buffer line;
        format_message(line, "An interrupted run left its swap journal: \"%s\"", journal.text);
        screen::show_message(line.text, screen::message_show, 0);
    }
    // The run is const, but its findings are reached through a pointer and can be set here.
    // run_check reads this count for the exit code afterwards.
    findings.linked_files = show_linked_files(run);
    path_buffer line;
    format_message(line, "The repaired EXTENDED.DAT would hold %li blocks (Renegade's limit: 65536).",
                   static_cast<long>(repaired_block_count(run)));
    screen::show_message(line.text, screen::message_show, 0);
    warn_of_block_limit(run);
    // Null when an interrupted swap was found, as no undo was assessed then.
    if (undo != nullptr) show_undo_verdict(*undo);
    const char* verdict = findings.would_change ? "A repair would change the files." : "A repair would change nothing.";
    // This replaces either verdict above, since a refused repair would get to neither.
    if (findings.linked_files > 0) verdict = "A repair would refuse to run until each linked file is a plain file.";
    screen::show_message(verdict, screen::message_show, 0);
}

}  // namespace

// Counts shared blocks, not the records that share them. If three records name block 7, the first
// sets referenced, the second sets referenced_again and adds 1, and the third changes nothing. A
// negative index names no block and is passed over.
void note_block_reference(check_findings& findings, std::int32_t index) {
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    // Both tables grow together, so the size of one is enough to check for both.
    if (at >= findings.referenced.size()) {
        findings.referenced.resize(at + 1);
        findings.referenced_again.resize(at + 1);
    }
    if (!findings.referenced[at]) {
        findings.referenced[at] = true;
    } else if (!findings.referenced_again[at]) {
        findings.referenced_again[at] = true;
        ++findings.shared_blocks;
    }
}

void compare_output(check_findings& findings, const void* written, const void* live, std::size_t size,
                    const char* file) {
    // No live bytes to compare with counts as a difference. Otherwise live must hold at least size
    // bytes.
    if (live != nullptr && std::memcmp(written, live, size) == 0) return;
    if (!findings.would_change) join_path(findings.first_difference, {file});
    findings.would_change = true;
}

void run_check(run_state& run) {
    choose_record_layout(run);
    check_findings findings;
    // The findings live in this function's frame, so the pointer is good only while run_check is
    // running.
    run.findings = &findings;
    findings.journal_left = interrupted_swap_exists(run);
    // A run now would finish the journal's swap.
    if (findings.journal_left) findings.would_change = true;
    // Whether the last repair can be undone, unless a swap is half made. Its
    // scans go first, so that the screen shows the check's own.
    undo_assessment undo;
    if (!findings.journal_left) undo = assess_undo(run);
    // Read only, so others may read it meanwhile.
    open_areas_and_descriptions(run, platform::deny_none);
    scan_areas(run);
    // Goes before the statistics and the findings, as it sets removed_bytes and may still set
    // would_change.
    close_after_check(run);
    show_statistics(run);
    show_findings(run, findings.journal_left ? nullptr : &undo);
    const int code = findings.would_change || findings.linked_files > 0 ? exit_would_change : exit_completed;
    // The code is 1 if a repair would change something or refuse to run; the screen is left on the
    // row below the messages.
    screen::quit_at_row(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(screen::message_row() + 1));
}

}  // namespace repair
