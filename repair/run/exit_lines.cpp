/*
 * Builds the closing text of a run's record from the kind of run, the exit code and, where it is
 * known, the board's name. close_record_as hands the screen a function for the kind, which is
 * given the exit code when it is called. The board's name waits in a variable shared by these
 * functions, so it may be set after the closing function was chosen.
 */
#include "repair/run/exit_lines.h"

#include "repair/formats/text_buffer.h"
#include "repair/io/exit_codes.h"
#include "repair/run/board_line.h"
#include "screen/screen.h"

namespace repair {
namespace {

const char* completed_words(run_kind kind) {
    switch (kind) {
        case run_kind::repair: return "the repair completed.";
        case run_kind::check: return "the check found nothing to repair.";
        case run_kind::undo: return "the undo completed.";
        case run_kind::finishing: return "the interrupted swap was completed.";
    }
    return "the run completed.";
}

const char* meaning(run_kind kind, int exit_code) {
    switch (exit_code) {
        case exit_completed: return completed_words(kind);
        case exit_would_change:
            // Only a check gives this code a meaning; for other kinds the line is the bare "Exit
            // code 1."
            return kind == run_kind::check ? "the check found something a repair would change." : nullptr;
        case exit_open_failed: return "a file would not open, or another VELTRASK is working on the board.";
        case exit_failed: return "the run failed, as the lines above say.";
        default: return nullptr;
    }
}

// One closing function a kind: the screen keeps a plain function pointer.
path_buffer board_named;

template <run_kind kind>
std::string closing(int exit_code) {
    // Until name_board_in_record has run the name is empty, and a run that ends that early gets
    // the exit line alone.
    if (kind == run_kind::check || board_named.text[0] == '\0') return exit_line(kind, exit_code);
    return std::string(board_named.text) + "\n" + exit_line(kind, exit_code);
}

}  // namespace

std::string exit_line(run_kind kind, int exit_code) {
    std::string line = "Exit code " + std::to_string(exit_code);
    const char* words = meaning(kind, exit_code);
    return words == nullptr ? line + "." : line + ": " + words;
}

void name_board_in_record(const board_paths& board) { board_line(board, board_named); }

void close_record_as(run_kind kind) {
    switch (kind) {
        case run_kind::repair: screen::close_run_record_with(closing<run_kind::repair>); return;
        case run_kind::check: screen::close_run_record_with(closing<run_kind::check>); return;
        case run_kind::undo: screen::close_run_record_with(closing<run_kind::undo>); return;
        case run_kind::finishing: screen::close_run_record_with(closing<run_kind::finishing>); return;
    }
}

}  // namespace repair
