/*
 * Draws the two path rows; padding each path to 52 columns wipes what a longer path left there
 * before.
 */
#include "repair/swap/swap_rows.h"

#include "screen/screen.h"

namespace repair {

void show_swap_rows() {
    screen::print_at(1, 4, screen::white, "Old File: ");
    screen::print_at(1, 5, screen::white, "New File: ");
}

void show_swap_paths(const char* from, const char* to) {
    screen::print_at(11, 4, screen::light_grey, "%-52s", from);
    screen::print_at(11, 5, screen::light_grey, "%-52s", to);
}

}  // namespace repair
