// The last line of the record that a run with no screen writes (a scheduled
// job's log): its exit code and what the code means for the kind of run it
// was, so that a log read later says how each run ended.
#pragma once

#include <string>

#include "repair/formats/board_paths.h"

namespace repair {

enum class run_kind {
    repair,
    check,
    undo,
    finishing,  // a run that found an interrupted swap and finished it
};

// "Exit code 0: the repair completed.", "Exit code 5: ...".
std::string exit_line(run_kind kind, int exit_code);

// From now on the record ends with exit_line for `kind`.
void close_record_as(run_kind kind);

// From now on a record that does not show the board on the screen (all but
// the check's) names it on the line above its exit code (board_line.h).
void name_board_in_record(const board_paths& board);

}  // namespace repair
