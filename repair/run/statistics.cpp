/*
 * Turns the scan's counters into the closing figures and into warnings for the message area. The
 * block count of the repaired file comes straight from next_block, and the length of the old file
 * is worked back from that count and removed_bytes, so the scan must have finished first. The
 * functions that may show a message return the rows they used, 0 when they stayed silent.
 */
#include "repair/run/statistics.h"

#include "repair/formats/text_buffer.h"
#include "screen/screen.h"

namespace repair {
namespace {

// A warning of two rows, the first `format` with one %li for `count`;
// returns the rows it took.
int show_warning(const char* format, std::int64_t count, const char* second_row) {
    path_buffer line;
    format_message(line, format, static_cast<long>(count));
    screen::show_message(line.text, screen::message_show, 0);
    screen::show_message(second_row, screen::message_show, 0);
    return 2;
}

}  // namespace

void show_statistics(const run_state& run) {
    screen::print_at(1, 7, screen::light_grey, "Files processed: %7li", static_cast<long>(run.files_processed));
    screen::print_at(1, 8, screen::light_grey, "Files with extended descriptions: %7li",
                     static_cast<long>(run.files_described));
    // Bytes to lines to descriptions: with 9 lines each, 18 lines' worth of bytes gives 2. The
    // casts keep the division signed, so a negative removed_bytes cannot turn into a huge count.
    const std::int32_t removed = run.removed_bytes / static_cast<std::int32_t>(description_line_size) /
                                 std::int32_t{run.lines_per_desc};
    screen::print_at(1, 10, screen::light_grey, "Old descriptions removed: %7li", static_cast<long>(removed));
}

// Blocks are numbered from 0, so the next free number is also the count: after blocks 0 to 4 it is
// 5.
std::int32_t repaired_block_count(const run_state& run) { return run.next_block; }

int warn_of_block_limit(const run_state& run) {
    const std::int32_t blocks = repaired_block_count(run);
    // With 65535 blocks the next number still fits 16 bits; with 65536 it would wrap to 0, so the
    // limit itself already warns.
    if (blocks < renegade_block_limit) return 0;
    return show_warning("Warning: EXTENDED.DAT holds %li blocks; Renegade numbers at most 65536.", blocks,
                        "Renegade writes new descriptions over old ones until file records are removed.");
}

int warn_of_overwritten_descriptions(const run_state& run) {
    // New length plus removed bytes is the old length again. If 65000 blocks were kept and 600
    // removed, this finds 65600 and warns, although the repaired file is below the limit.
    const std::int64_t live_length =
        blocks_length(repaired_block_count(run), run.lines_per_desc) + std::int64_t{run.removed_bytes};
    const std::int64_t live_blocks = live_length / static_cast<std::int64_t>(block_size(run.lines_per_desc));
    if (live_blocks < renegade_block_limit) return 0;
    return show_warning("EXTENDED.DAT had %li blocks, over 65536: new descriptions overwrote old.", live_blocks,
                        "The records whose blocks are shared show which (veltrask --check --list).");
}

int show_record_size(const run_state& run) {
    if (!run.version_forced) return 0;
    path_buffer line;
    format_message(line, "File records read as %li bytes, as the .DIR files show.",
                   static_cast<long>(run.file_layout.size));
    screen::show_message(line.text, screen::message_show, 0);
    return 1;
}

}  // namespace repair
