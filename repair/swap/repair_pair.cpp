/*
 * Tells a pair's progress from which of its three names exist, and makes or takes back its two
 * renames through the shared walk, so a half-done pair can be resumed from the names alone.
 */
#include "repair/swap/repair_pair.h"

#include "platform/file_services.h"
#include "repair/swap/pair_renames.h"

namespace repair {
namespace {

bool exists(const path_buffer& path) { return platform::file_access(path.text, platform::access_exists) == 0; }

// The pair's two steps as made on disk, and as shown: the live file by the
// name the run gives it.
struct repair_renames {
    pair_rename on_disk[repair_steps];
    pair_rename shown[repair_steps];
};

// The pointers lead into `entry`, which must outlive the result.
repair_renames renames_of(const journal_entry& entry) {
    // The backup rename comes first because it frees the live name for the new file.
    return {{{entry.live_on_disk.text, entry.backup.text}, {entry.fresh.text, entry.live_on_disk.text}},
            {{entry.live.text, entry.backup.text}, {entry.fresh.text, entry.live.text}}};
}

}  // namespace

int repair_steps_made(const journal_entry& entry) {
    const bool live = exists(entry.live_on_disk);
    const bool backup = exists(entry.backup);
    const bool fresh = exists(entry.fresh);
    if (live && fresh && !backup) return 0;
    if (!live && fresh && backup) return 1;
    if (live && backup && !fresh) return 2;
    return repair_state_unknown;
}

int repair_steps_forward(const journal_entry& entry, int made) {
    const repair_renames renames = renames_of(entry);
    return pair_renames_forward(renames.on_disk, renames.shown, made);
}

int repair_steps_back(const journal_entry& entry, int made) {
    // The temporary renames last until the whole return expression is done, so the span into them
    // stays valid during the call.
    return pair_renames_back(renames_of(entry).on_disk, {}, made);
}

}  // namespace repair
