#include "repair/swap/swap_steps.h"

#include "screen/screen.h"

namespace repair {

bool sync_directory_once(directory_syncs& syncs, const journal_entry& entry) {
    if (syncs.any && syncs.last.device == entry.directory.device && syncs.last.inode == entry.directory.inode)
        return true;
    if (platform::sync_directory_of(entry.live.text) != 0) return false;
    syncs.any = true;
    syncs.last = entry.directory;
    return true;
}

void show_swap_paths(const char* from, const char* to) {
    screen::print_at(11, 4, screen::light_grey, "%-52s", from);
    screen::print_at(11, 5, screen::light_grey, "%-52s", to);
}

}  // namespace repair
