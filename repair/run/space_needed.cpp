/*
 * Sums what a repair writes on one disk from the files' lengths at the time of the call, for a
 * callback that is given only the device and takes the board from counted_board.
 */
#include "repair/run/space_needed.h"

#include "platform/file_services.h"
#include "repair/board/area_walk.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/space_words.h"
#include "repair/journal/swap_journal.h"

namespace repair {
namespace {

board_paths counted_board;

// The length of the file at `path` where it lies on `device`, else 0.
std::int64_t length_on(const char* path, std::uint64_t device) {
    platform::file_stamp stamp;
    // A file that cannot be stamped adds nothing, so a missing .DIR does not end the count.
    if (platform::file_stamp_of(path, &stamp) != 0 || stamp.device != device) return 0;
    return stamp.size;
}

std::int64_t counted_board_needs(std::uint64_t device) { return repair_space_needed(counted_board, device); }

}  // namespace

std::int64_t repair_space_needed(const board_paths& board, std::uint64_t device) {
    std::int64_t bytes = length_on(board.extended.text, device);
    std::int64_t areas = 0;
    for_each_area_dir(board, [&](const area_entry& entry) {
        bytes += length_on(entry.files.dir.text, device);
        ++areas;
    });
    platform::file_stamp folder;
    // The journal is charged to the board folder's disk, with one entry per .DIR walked, on
    // whatever disk it lies, and one for EXTENDED.DAT: 3 areas give the header and 4 entries.
    if (platform::file_stamp_of(board.folder.text, &folder) == 0 && folder.device == device)
        bytes += static_cast<std::int64_t>(journal_header_size + journal_entry_size * static_cast<std::size_t>(areas + 1));
    return bytes;
}

void count_repair_space(const board_paths& board) {
    counted_board = board;
    count_space_needed_with(counted_board_needs);
}

}  // namespace repair
