// The one record of the run: what was learnt of the board, the open data
// files, the counters and the journal's draft. The driver fills it stage by
// stage; the scan and the replacement work on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/board_paths.h"
#include "repair/formats/records.h"
#include "repair/journal/swap_journal.h"

namespace repair {

struct run_state {
    // The data directory (at most 40 characters, from RENEGADE.DAT) and the
    // board's files in it, set once RENEGADE.DAT is read.
    board_paths board;
    std::uint8_t lines_per_desc = 9;
    // Set when RENEGADE.EXE's size is in no table and the force argument
    // let the run go on; then the .DIR files tell the record layout.
    bool version_forced = false;
    file_record_layout file_layout = short_date_records;
    std::int32_t area_count = 0;         // whole records of FBASES.DAT
    std::int32_t files_processed = 0;
    std::int32_t files_described = 0;
    std::int32_t next_block = 0;         // number of the next block of extended.new
    std::int32_t removed_bytes = 0;      // old EXTENDED.DAT length minus extended.new length

    platform::stream* fbases = nullptr;
    platform::stream* extended = nullptr;
    platform::stream* extended_new = nullptr;

    platform::file_stamp extended_stamp;  // EXTENDED.DAT when it was opened
    // The data directory's file system, watched from before the first write
    // so that the new files on it are synced in one go before the swap.
    platform::file_system_watch data_watch;
    // The draft of the swap journal: EXTENDED.DAT and every .DIR the scan
    // read, in scan order, each once. Open from the scan to the swap.
    journal_file journal;
};

}  // namespace repair
