// The compared output, for the undo's verdict: each record, part-record and
// block compared with the file a repair of the files read should have made
// (check_sources.h names both sets), read in step. Nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/state/run_state.h"
#include "repair/scan/check_sources.h"
#include "repair/scan/compared_file.h"
#include "repair/scan/scan_observer.h"
#include "repair/scan/scan_output.h"

namespace repair {

class compared_output final : public scan_output {
public:
    // Opens the compared EXTENDED.DAT's file in the data directory; each
    // difference goes to `observer`.
    compared_output(const run_state& run, const check_sources& sources, scan_observer& observer);

    // An area whose .DIR is empty or missing takes no part: a repair leaves
    // such a .DIR alone, so a .OLD beside it is no backup of the last
    // repair. Else the compared file must be what a repair makes of the
    // file read, to its last byte: a missing file, or one of another
    // length, differs, and the area's records are not copied.
    records_source open_area(journal_entry& entry, scanned_dirs& scanned) override;
    void close_area(journal_entry& entry) override;

    void record_made(const std::uint8_t* record, const std::uint8_t* as_read, std::size_t size) override;
    void part_record_made(const std::uint8_t* part, std::size_t size) override;

    void block_made(const std::uint8_t* block, std::size_t size, std::int32_t number, bool as_read) override;

    // What a repair makes of EXTENDED.DAT ends where its last block does.
    void finish() override;

private:
    void compare_next(compared_file& compared, const void* made, std::size_t size);

    check_sources sources_;
    scan_observer& observer_;
    compared_file extended_;
    compared_file dir_;
    platform::stream* read_ = nullptr;
    path_buffer read_path_;
};

}  // namespace repair
