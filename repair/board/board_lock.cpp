#include "repair/board/board_lock.h"

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/run_ending.h"
#include "screen/screen.h"

namespace repair {
namespace {

// Held until the program ends.
platform::directory_lock board;

}  // namespace

void lock_board(const char* data_dir, bool exclusive) {
    unlock_board();
    // The data directory is a plain prefix: its files lie in the directory
    // that the prefix names up to its last separator.
    path_buffer shown, directory;
    join_path(shown, {data_dir});
    replace_tail(shown, path_name_offset(shown.text), "");
    join_path(directory, {shown.text, "."});
    if (shown.text[0] == '\0') join_path(shown, {"."});

    const int result = platform::lock_directory(directory.text, exclusive, &board);
    if (result == 0) return;
    // A directory that is not there: opening FBASES.DAT in it says so.
    if (result != 1 && platform::file_access(directory.text, platform::access_exists) != 0) return;
    // Without the lock (held elsewhere, or a file system that takes none on
    // a directory) no run is safe from another.
    screen::show_message(result == 1 ? "Another VELTRASK is working on this board:"
                                     : "This board cannot be locked for the run:",
                         screen::message_show, 0);
    path_buffer line;
    format_message(line, "\"%s\"", shown.text);
    screen::show_message(line.text, screen::message_show, 0);
    screen::show_message(result == 1 ? "Nothing was touched; run VELTRASK again once it has finished."
                                     : "Nothing was touched.  Aborting...",
                         screen::message_show_and_end, exit_open_failed);
}

void unlock_board() { platform::unlock_directory(&board); }

}  // namespace repair
