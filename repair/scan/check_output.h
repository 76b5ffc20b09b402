// The check's output: each record compared with the record as its .DIR
// holds it, each block with the block the live EXTENDED.DAT holds where
// extended.new would hold it. Nothing is written: the .DIR is opened for
// reading, deny none; a .NEW where a repair would make one is a finding, and
// so is a .DIR that is not there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"
#include "repair/scan/extended_reader.h"
#include "repair/scan/scan_observer.h"
#include "repair/scan/scan_output.h"

namespace repair {

class check_output final : public scan_output {
public:
    // `extended` is the live EXTENDED.DAT, which the scan reads too; each
    // difference goes to `observer`.
    check_output(const extended_reader& extended, scan_observer& observer);

    records_source open_area(journal_entry& entry, scanned_dirs& scanned) override;
    void close_area(journal_entry& entry) override;

    void record_made(const std::uint8_t* record, const std::uint8_t* as_read, std::size_t size) override;
    std::uint8_t* part_record_room(std::uint8_t* own, std::size_t size) override;

    void block_made(const std::uint8_t* block, std::size_t size, std::int32_t number, bool as_read) override;

private:
    const extended_reader& extended_;
    scan_observer& observer_;
    platform::stream* dir_ = nullptr;
    const char* dir_path_ = nullptr;
};

}  // namespace repair
