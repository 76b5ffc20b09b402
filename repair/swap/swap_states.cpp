/*
 * Lets callers handle both kinds of pair alike: an undo_swap entry goes to the undo's functions,
 * and an entry of any other kind, check_only included, to the repair's.
 */
#include "repair/swap/swap_states.h"

#include "repair/swap/repair_pair.h"
#include "repair/swap/undo_pair.h"

namespace repair {

// Both kinds' results are passed on unconverted, so their unknown values must equal the one
// declared for callers.
static_assert(repair_state_unknown == swap_state_unknown && undo_state_unknown == swap_state_unknown);

int swap_steps(journal_kind kind) { return kind == journal_kind::undo_swap ? undo_steps : repair_steps; }

int swap_steps_made(const journal_entry& entry) {
    return entry.kind == journal_kind::undo_swap ? undo_steps_made(entry) : repair_steps_made(entry);
}

int swap_steps_forward(const journal_entry& entry, int made) {
    return entry.kind == journal_kind::undo_swap ? undo_steps_forward(entry, made) : repair_steps_forward(entry, made);
}

int swap_steps_back(const journal_entry& entry, int made) {
    return entry.kind == journal_kind::undo_swap ? undo_steps_back(entry, made) : repair_steps_back(entry, made);
}

}  // namespace repair
