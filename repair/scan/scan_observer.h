// What the scan tells of what it finds, at the place it finds it: the
// check's findings and its list (findings_observer.h) take it all down; a
// repair takes nothing down, and refuses a .DIR of 148-byte records
// (repair_output.h). Every call here does nothing, so an observer says only
// what it does with a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace repair {

// The area the scan is in.
struct scanned_area {
    std::int32_t number = 0;  // in FBASES.DAT, from 1
    std::string_view name;
    const char* dir_path = nullptr;  // its .DIR
    std::int32_t first_record = 0;   // its first record's number in the whole scan, from 0
};

// A record of the area's .DIR, as the scan makes it.
struct scanned_record {
    std::int32_t number = 0;   // in its .DIR, from 1
    std::int32_t ordinal = 0;  // in the whole scan, from 0
    const std::uint8_t* bytes = nullptr;
};

// The line shown before the path of a .DIR that reads as 148-byte records
// where the version says 146: by the repair, which ends there, and by the
// check, which counts such files.
inline constexpr char long_records_line[] = "A .DIR reads as 148-byte records, where this Renegade version has 146:";

class scan_observer {
public:
    virtual ~scan_observer() = default;

    // The scan comes to the area, before it opens any of its files.
    virtual void area_start(const scanned_area&) {}
    // A .NEW lies where a repair would write the area's one.
    virtual void stray_new(const char* /*path*/) {}
    // The area's .DIR is not there; the scan goes on with the next area.
    virtual void dir_missing(const char* /*dir_path*/) {}
    // The area's .DIR is the very file that area `first_area` named, and
    // was scanned with it; the scan goes on with the next area.
    virtual void dir_shared(const char* /*dir_path*/, std::int32_t /*first_area*/) {}
    // The record's block lies outside EXTENDED.DAT (`index` is its number);
    // the record is left without a description.
    virtual void block_outside(const scanned_record&, std::int32_t /*index*/) {}
    // The record points to block `index`, which lies (at least in part)
    // inside EXTENDED.DAT.
    virtual void block_referenced(const scanned_record&, std::int32_t /*index*/) {}
    // The .DIR read ends in `size` bytes of a record.
    virtual void part_record(const char* /*dir_path*/, std::size_t /*size*/) {}
    // The .DIR reads as 148-byte records where the version says 146.
    virtual void long_records(const char* /*dir_path*/) {}
    // What a repair writes would differ from `file`, the file compared.
    virtual void difference(const char* /*file*/) {}
    // True when the scan need go no further: all that was asked is known.
    virtual bool seen_enough() const { return false; }
};

}  // namespace repair
