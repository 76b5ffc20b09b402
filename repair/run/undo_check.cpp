/*
 * Judges an undo by running the check scan up to twice, with live files and backups changing
 * roles. The first pass reads the live files and asks whether the backups are their repair, which
 * means there is nothing to undo. The second reads the backups and asks the same of the live
 * files, and only if that holds are the backups tested for links. The verdict carries the file
 * that decided it, which show_undo_verdict puts into its message.
 */
#include "repair/run/undo_check.h"

#include <algorithm>
#include <iterator>

#include "platform/file_services.h"
#include "repair/board/area_walk.h"
#include "repair/formats/area_paths.h"
#include "repair/io/checked_io.h"
#include "repair/state/run_state.h"
#include "repair/scan/area_scan.h"
#include "repair/scan/check_findings.h"
#include "repair/scan/check_sources.h"
#include "screen/screen.h"

namespace repair {
namespace {

// Runs a check of `sources` over the board; true when every compared file
// is what a repair makes of the file read, else `first_difference` names
// the first that is not.
bool compared_files_match(const run_state& run, const check_sources& sources, path_buffer& first_difference) {
    // The check gets its own state, so its streams and counters stay apart from the caller's run;
    // only the board and the settings that shape the records are carried over.
    run_state check;
    check.board = run.board;
    check.lines_per_desc = run.lines_per_desc;
    check.version_forced = run.version_forced;
    check.file_layout = run.file_layout;
    check_findings findings;
    findings.sources = sources;
    findings.stop_at_difference = true;
    open_areas_and_descriptions(check, platform::deny_none, sources.extended_read);
    check_areas(check, findings);
    // extended_read is a pointer to member, so a failed close names the file that was really
    // opened, live or backup.
    close_or_fail(check.extended, (run.board.*sources.extended_read).text);
    close_or_fail(check.fbases, run.board.fbases.text);
    first_difference = findings.first_difference;
    return !findings.would_change;
}

bool missing(const path_buffer& path) { return platform::file_access(path.text, platform::access_exists) != 0; }

bool linked(const path_buffer& path) {
    const int kind = platform::link_kind_of(path.text);
    return kind == platform::link_symbolic || kind == platform::link_hard;
}

// A backup that is a link would put the link in its live file's place:
// extended.old, and the .OLD of each .DIR that holds something. False, with
// `file` naming the first, when there is one.
bool backups_unlinked(const run_state& run, path_buffer& file) {
    file = run.board.extended_old;
    if (linked(file)) return false;
    bool unlinked = true;
    for_each_area_dir(run.board, [&](const area_entry& entry) {
        platform::file_stamp live;
        // The walk goes on after a link is found; testing the flag first keeps `file` at the first
        // one. A .DIR that is missing or empty has no backup to put back.
        if (!unlinked || platform::file_stamp_of(entry.files.dir.text, &live) != 0 || live.size == 0) return;
        file = entry.files.backup;
        unlinked = !linked(file);
    });
    return unlinked;
}

}  // namespace

undo_assessment assess_undo(const run_state& run) {
    undo_assessment result;
    result.file = run.board.extended_old;
    // Must come before the comparisons, since opening a missing extended.old would end the run
    // instead of giving a verdict.
    if (missing(result.file)) {
        result.verdict = undo_verdict::no_backup;
        return result;
    }
    path_buffer ignored;
    // Asked first because both directions can match, as when live files and backups are equal and
    // a repair changes neither; the answer is then that nothing is left to undo.
    if (compared_files_match(run, live_against_backups, ignored)) {
        result.verdict = undo_verdict::nothing_to_undo;
        return result;
    }
    if (compared_files_match(run, backups_against_live, result.file)) {
        // The link test overwrites result.file, which on success holds the last backup looked at
        // and means nothing.
        result.verdict = backups_unlinked(run, result.file) ? undo_verdict::possible : undo_verdict::linked_backup;
        return result;
    }
    // The comparison left the first differing file in result.file; if that file is not there, the
    // cause is a missing backup and not a change.
    result.verdict = missing(result.file) ? undo_verdict::no_backup : undo_verdict::changed;
    return result;
}

void show_undo_verdict(const undo_assessment& assessment) {
    path_buffer line;
    switch (assessment.verdict) {
        case undo_verdict::possible: join_path(line, {"The last repair can be undone (veltrask --undo)."}); break;
        case undo_verdict::nothing_to_undo:
            join_path(line, {nothing_to_undo_text});
            break;
        case undo_verdict::no_backup:
            format_message(line, backup_missing_format, assessment.file.text);
            break;
        case undo_verdict::changed:
            format_message(line, "The last repair cannot be undone: \"%s\" has changed.", assessment.file.text);
            break;
        case undo_verdict::linked_backup:
            format_message(line, "The last repair cannot be undone: \"%s\" is a link.", assessment.file.text);
            break;
    }
    screen::show_message(line.text, screen::message_show, 0);
}

}  // namespace repair
