// Where the scan's records and blocks go, chosen once when the scan starts:
// a repair writes them (repair_output.h), the check compares each with the
// file it read (check_output.h), and the undo's verdict compares them with
// other files (compared_output.h). The scan makes each record and block in
// the room the output gives, and hands it over once it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "platform/file_services.h"
#include "repair/journal/swap_journal.h"

namespace repair {

// The file an area's records are read from, as the output opened it.
struct records_source {
    platform::stream* file = nullptr;  // nullptr: the area has no records to copy
    const char* path = nullptr;
    std::int32_t length = 0;  // more than 0 where there is a file
    // An earlier area that named the same .DIR: nothing is left open, and
    // the area is not scanned. Scanned again, its blocks would be copied
    // once more, and its .NEW would hold the second numbering only.
    std::int32_t shared_with = 0;
};

// The .DIR files scanned so far, by file (device and inode, or volume
// serial number and file index), as the output stamped each once it had
// it open: the area that named each first. A few dozen bytes an area.
class scanned_dirs {
public:
    // The area being opened.
    void set_area(std::int32_t number) { area_ = number; }
    // The earlier area that named the file of `stamp`; else 0, and the area
    // being opened is its first.
    std::int32_t earlier_naming(const platform::file_stamp& stamp) {
        const auto [known, first] = first_areas_.try_emplace({stamp.device, stamp.inode}, area_);
        return first ? 0 : known->second;
    }

private:
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::int32_t> first_areas_;
    std::int32_t area_ = 0;
};

// An output states only what it does: by default the scan makes each
// record and block in its own room, and a finished one goes nowhere.
class scan_output {
public:
    virtual ~scan_output() = default;

    // Opens the area's files (`entry` holds the .DIR's paths, and takes
    // what a repair learns of it): what its records are read from, and
    // what they are written to or compared with. The .DIR, once stamped,
    // is entered in `scanned` before anything else is made: one that an
    // earlier area named comes back shared_with that area, nothing open.
    virtual records_source open_area(journal_entry& entry, scanned_dirs& scanned) = 0;
    // Closes what open_area opened; the area's records were copied. Not
    // called for a shared .DIR.
    virtual void close_area(journal_entry& entry) = 0;

    // Where the scan makes the next record of `size` bytes: the output's
    // own room for what it writes, or `own`.
    virtual std::uint8_t* record_room(std::uint8_t* own, std::size_t /*size*/) { return own; }
    // The record made in record_room is complete; `as_read` is the record
    // as the .DIR holds it.
    virtual void record_made(const std::uint8_t* /*record*/, const std::uint8_t* /*as_read*/, std::size_t /*size*/) {}
    // Where the .DIR's trailing part-record, copied unchanged, is read to:
    // the output's room, or `own`; nullptr when the output has no use for
    // its bytes.
    virtual std::uint8_t* part_record_room(std::uint8_t* own, std::size_t /*size*/) { return own; }
    // The part-record was read to part_record_room's room.
    virtual void part_record_made(const std::uint8_t* /*part*/, std::size_t /*size*/) {}
    // Every record of the .DIR and its part-record were handed over.
    virtual void records_done() {}

    // Where the scan makes the next description block of `size` bytes.
    virtual std::uint8_t* block_room(std::uint8_t* own, std::size_t /*size*/) { return own; }
    // The block made in block_room is complete; `number` is its number in
    // extended.new. `as_read`: it is byte for byte the block the record
    // pointed to (the cleaning changed nothing and the file did not end
    // inside it).
    virtual void block_made(const std::uint8_t* /*block*/, std::size_t /*size*/, std::int32_t /*number*/,
                            bool /*as_read*/) {}

    // The scan is over: its last area was scanned, or its observer had seen
    // enough.
    virtual void finish() {}
};

}  // namespace repair
