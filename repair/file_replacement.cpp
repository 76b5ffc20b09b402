#include "repair/file_replacement.h"

#include <cstdio>
#include <cstring>

#include "platform/file_services.h"
#include "repair/path_buffer.h"
#include "repair/run_failure.h"
#include "screen/screen.h"

namespace repair {
namespace {

// One swap: the live file becomes the backup, the new file takes the live name.
struct swap_pair {
    path_buffer live;          // as the run names it, and as it is shown
    path_buffer live_on_disk;  // the same file with its name spelled as on disk
    path_buffer backup;
    path_buffer fresh;
    path_buffer failure_message;  // shown when any step of this pair fails
    const area_files* area;       // nullptr for EXTENDED.DAT
};

void show_paths(const char* from, const char* to) {
    screen::print_at(11, 4, screen::light_grey, "%-52s", from);
    screen::print_at(11, 5, screen::light_grey, "%-52s", to);
}

swap_pair extended_pair(const run_state& run) {
    swap_pair pair{};
    join_path(pair.live, {run.data_dir, "extended.dat"});
    join_path(pair.backup, {run.data_dir, "extended.old"});
    join_path(pair.fresh, {run.data_dir, "extended.new"});
    join_path(pair.failure_message, {"Unable to rename EXTENDED.DAT!  Aborting!"});
    return pair;
}

swap_pair area_pair(const area_files& area) {
    swap_pair pair{};
    pair.area = &area;
    pair.live = area.dir_path;
    pair.backup = area.dir_path;
    replace_tail(pair.backup, area.extension_offset, ".OLD");
    pair.fresh = area.dir_path;
    replace_tail(pair.fresh, area.extension_offset, ".NEW");
    // The message names the .NEW file alone, without its directory.
    format_message(pair.failure_message, "Unable to rename %s!  Aborting!",
                   pair.fresh.text + path_name_offset(pair.fresh.text));
    return pair;
}

[[noreturn]] void fail_pair(const swap_pair& pair, const char* reason) {
    if (reason != nullptr) screen::show_message(reason, screen::message_show, 0);
    screen::show_message(pair.failure_message.text, screen::message_show_and_end, exit_failed);
    platform::end_program(exit_failed);  // not reached: mode 1 ends the program
}

// `format` holds one %s, for the path.
[[noreturn]] void fail_pair_naming(const swap_pair& pair, const char* format, const char* path) {
    path_buffer reason;
    format_message(reason, format, path);
    fail_pair(pair, reason.text);
}

bool same_stamp(const char* path, const platform::file_stamp& expected) {
    platform::file_stamp now;
    return platform::file_stamp_of(path, &now) == 0 && now == expected;
}

// Gives the path's file name the spelling it has on disk, so that the new
// file takes exactly the name the old one had (EXTENDED.DAT, not extended.dat)
// and the changed-file check looks at the very entry that will be renamed.
void use_disk_spelling(path_buffer& path) {
    platform::search_record found;
    if (platform::find_first_file(path.text, 0, &found) == 0)
        replace_tail(path, path_name_offset(path.text), found.name);
    platform::find_close(&found);
}

// Everything that can be known before the first rename: each live file is
// there and is the very file the scan read, unchanged; each new file is there.
void check_pairs(const run_state& run, std::vector<swap_pair>& pairs) {
    for (swap_pair& pair : pairs) {
        if (platform::file_access(pair.live.text, platform::access_exists) != 0)
            fail_pair_naming(pair, "Missing: \"%s\"", pair.live.text);
        pair.live_on_disk = pair.live;
        use_disk_spelling(pair.live_on_disk);
        const platform::file_stamp& scanned = pair.area != nullptr ? pair.area->stamp : run.extended_stamp;
        if (!same_stamp(pair.live_on_disk.text, scanned))
            fail_pair_naming(pair, "Changed during the run: \"%s\"", pair.live.text);
        if (platform::file_access(pair.fresh.text, platform::access_exists) != 0)
            fail_pair_naming(pair, "Missing: \"%s\"", pair.fresh.text);
    }
    // An empty .DIR is not swapped, but a record added to it meanwhile would
    // point into the old EXTENDED.DAT.
    for (const area_files& area : run.areas)
        if (!area.has_new && !same_stamp(area.dir_path.text, area.stamp)) {
            path_buffer reason;
            format_message(reason, "Changed during the run: \"%s\"", area.dir_path.text);
            end_before_replacing(reason.text);
        }
}

// Backups of an earlier run go first; one that stays would block its rename.
void delete_old_backups(const std::vector<swap_pair>& pairs) {
    for (const swap_pair& pair : pairs) {
        if (platform::file_access(pair.backup.text, platform::access_exists) != 0) continue;
        platform::delete_file(pair.backup.text);
        if (platform::file_access(pair.backup.text, platform::access_exists) == 0)
            fail_pair_naming(pair, "Cannot delete the old backup \"%s\"", pair.backup.text);
    }
}

void report_not_restored(const swap_pair& pair) {
    path_buffer reason;
    format_message(reason, "Could not put back \"%s\"", pair.live.text);
    screen::show_message(reason.text, screen::message_show, 0);
}

// Puts the first `count` pairs back as they were, newest first. A rename that
// fails here is reported, so the user knows which backup to rename by hand.
void undo_swaps(const std::vector<swap_pair>& pairs, std::size_t count, bool last_half_done) {
    for (std::size_t i = count; i-- > 0;) {
        const swap_pair& pair = pairs[i];
        const bool whole = i + 1 < count || !last_half_done;
        if (whole && platform::rename_file(pair.live_on_disk.text, pair.fresh.text) != 0) {
            report_not_restored(pair);
            continue;
        }
        if (platform::rename_file(pair.backup.text, pair.live_on_disk.text) != 0) {
            report_not_restored(pair);
        }
        platform::sync_directory_of(pair.live.text);
    }
}

void swap_all(const std::vector<swap_pair>& pairs) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const swap_pair& pair = pairs[i];
        show_paths(pair.live.text, pair.backup.text);
        if (platform::rename_file(pair.live_on_disk.text, pair.backup.text) != 0) {
            undo_swaps(pairs, i, false);
            fail_pair(pair, nullptr);
        }
        show_paths(pair.fresh.text, pair.live.text);
        if (platform::rename_file(pair.fresh.text, pair.live_on_disk.text) != 0) {
            undo_swaps(pairs, i + 1, true);
            fail_pair(pair, nullptr);
        }
    }
}

// The renames are only safe from a power cut once their directories are on
// stable storage. The swap itself is complete by now, so a failure here is
// reported but nothing is undone.
void sync_directories(const std::vector<swap_pair>& pairs) {
    const swap_pair* synced = nullptr;
    for (const swap_pair& pair : pairs) {
        const std::size_t name_offset = path_name_offset(pair.live.text);
        const bool same_directory = synced != nullptr && path_name_offset(synced->live.text) == name_offset &&
                                    std::strncmp(synced->live.text, pair.live.text, name_offset) == 0;
        if (same_directory) continue;
        synced = &pair;
        if (platform::sync_directory_of(pair.live.text) == 0) continue;
        path_buffer reason;
        format_message(reason, "Cannot write the directory of \"%s\" to disk.", pair.live.text);
        screen::show_message(reason.text, screen::message_show, 0);
        screen::show_message("The files were replaced, but a power cut could still undo it.",
                             screen::message_show_and_end, exit_failed);
    }
}

void show_statistics(const run_state& run) {
    screen::print_at(1, 7, screen::light_grey, "Files processed: %7li", static_cast<long>(run.files_processed));
    screen::print_at(1, 8, screen::light_grey, "Files with extended descriptions: %7li",
                     static_cast<long>(run.files_described));
    const std::int32_t removed = run.removed_bytes / static_cast<std::int32_t>(description_line_size) /
                                 std::int32_t{run.lines_per_desc};
    screen::print_at(1, 10, screen::light_grey, "Old descriptions removed: %7li", static_cast<long>(removed));
}

}  // namespace

void replace_files(run_state& run) {
    screen::show_message("Renaming files...", screen::message_show, 0);
    screen::print_at(1, 4, screen::white, "Old File: ");
    screen::print_at(1, 5, screen::white, "New File: ");

    std::vector<swap_pair> pairs;
    pairs.push_back(extended_pair(run));
    for (const area_files& area : run.areas)
        if (area.has_new) pairs.push_back(area_pair(area));

    // From the first delete on, the run goes to its end: a Ctrl+C between two
    // renames would leave the new EXTENDED.DAT beside old .DIR files.
    platform::hold_interrupts();
    check_pairs(run, pairs);
    delete_old_backups(pairs);
    swap_all(pairs);
    sync_directories(pairs);
    show_statistics(run);
    screen::show_message("", screen::message_clear, 0);
    screen::quit_at_row(exit_completed, 12);
}

}  // namespace repair
