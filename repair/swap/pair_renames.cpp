/*
 * Walks a pair's renames forward or back and stops at the first failure, returning how many steps
 * stand made, a count that either walk can take as its `made`.
 */
#include "repair/swap/pair_renames.h"

#include "platform/file_services.h"
#include "repair/swap/swap_rows.h"

namespace repair {

int pair_renames_forward(std::span<const pair_rename> steps, std::span<const pair_rename> shown, int made) {
    const int count = static_cast<int>(steps.size());
    for (int step = made; step < count; ++step) {
        const auto at = static_cast<std::size_t>(step);
        show_swap_paths(shown[at].from, shown[at].to);
        // A failure at index 1 returns 1: step 0 is made and step 1 is not.
        if (platform::rename_file(steps[at].from, steps[at].to) != 0) return step;
    }
    return count;
}

int pair_renames_back(std::span<const pair_rename> steps, std::span<const pair_rename> shown, int made) {
    for (int step = made - 1; step >= 0; --step) {
        const auto at = static_cast<std::size_t>(step);
        if (!shown.empty()) show_swap_paths(shown[at].to, shown[at].from);
        // If step 1 cannot go back, 2 is returned, since both steps still stand.
        if (platform::rename_file(steps[at].to, steps[at].from) != 0) return step + 1;
    }
    return 0;
}

}  // namespace repair
