#include "repair/board/board_lock.h"

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/checked_io.h"
#include "repair/io/failure_words.h"
#include "repair/io/run_ending.h"
#include "screen/screen.h"

namespace repair {
namespace {

// Held until the program ends.
platform::byte_lock board_held;

}  // namespace

void lock_board(const board_paths& board, bool exclusive) {
    unlock_board();
    const path_buffer& fbases = board.fbases;
    const int result = platform::lock_byte(fbases.text, board_lock_offset, exclusive, &board_held);
    if (result == platform::lock_taken) return;
    if (result == platform::lock_open_failed) fail_opening(fbases.text);
    const platform::failure failure = platform::last_failure();
    // Without the lock (held elsewhere, or a file system that takes none)
    // no run is safe from another. The board is named by its data
    // directory: the prefix up to its last separator.
    path_buffer shown = board.data_dir;
    replace_tail(shown, path_name_offset(shown.text), "");
    if (shown.text[0] == '\0') join_path(shown, {"."});
    const bool held = result == platform::lock_held_elsewhere;
    screen::show_message(held ? "Another VELTRASK is working on this board:" : "This board cannot be locked for the run:",
                         screen::message_show, 0);
    path_buffer line;
    format_message(line, "\"%s\"", shown.text);
    // Held elsewhere says it all; a lock not to be had says why below.
    path_buffer words;
    if (!held) failure_words(failure, words);
    screen::show_message(line.text, screen::message_show, 0, words.text);
    screen::show_message(held ? "Nothing was touched; run VELTRASK again once it has finished."
                              : "Nothing was touched.  Aborting...",
                         screen::message_show_and_end, exit_open_failed);
}

void unlock_board() { platform::unlock_byte(&board_held); }

}  // namespace repair
