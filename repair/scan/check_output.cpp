/*
 * Matches what the scan makes against the live files and passes each mismatch to the observer. For
 * each area the scan calls open_area, then record_made for each record, then close_area, with the
 * stream held in dir_ meanwhile. Blocks are looked up by number in the same reader the scan takes
 * its blocks from, whatever the area.
 */
#include "repair/scan/check_output.h"

#include <cstring>

#include "repair/formats/records.h"
#include "repair/io/checked_io.h"

namespace repair {

check_output::check_output(const extended_reader& extended, scan_observer& observer)
    : extended_(extended), observer_(observer) {}

// The .DIR is read as the repair reads it, but under a shared lock.
records_source check_output::open_area(journal_entry& entry, scanned_dirs& scanned) {
    dir_ = open_dir_if_there(entry.live.text, "rb", platform::deny_none);
    dir_path_ = entry.live.text;
    if (dir_ != nullptr) {
        if (platform::stream_stamp(dir_, &entry.stamp) != 0) fail_reading(entry.live.text);
        if (const std::int32_t first = scanned.earlier_naming(entry.stamp); first != 0) {
            // Closed here because the scan does not call close_area for a .DIR that an earlier
            // area named.
            close_or_fail(dir_, entry.live.text);
            dir_ = nullptr;
            return {.shared_with = first};
        }
    }
    // Asked after the test for an earlier area, so one .DIR's .NEW is not reported twice, and
    // before the test for a missing .DIR, so a .NEW left without one is still reported.
    if (platform::file_access(entry.fresh.text, platform::access_exists) == 0) observer_.stray_new(entry.fresh.text);
    if (dir_ == nullptr) {
        observer_.dir_missing(entry.live.text);
        return {};
    }
    const std::int32_t dir_length = file_length(dir_, entry.live.text);
    if (dir_length == 0) return {};
    return {dir_, entry.live.text, dir_length};
}

void check_output::close_area(journal_entry& entry) {
    if (dir_ != nullptr) close_or_fail(dir_, entry.live.text);
    dir_ = nullptr;
}

void check_output::record_made(const std::uint8_t* record, const std::uint8_t* as_read, std::size_t size) {
    if (std::memcmp(record, as_read, size) != 0) observer_.difference(dir_path_);
}

// A repair copies a part-record unchanged: it is what the .DIR holds.
std::uint8_t* check_output::part_record_room(std::uint8_t*, std::size_t) { return nullptr; }

void check_output::block_made(const std::uint8_t* block, std::size_t size, std::int32_t number, bool) {
    const std::int64_t offset = std::int64_t{number} * static_cast<std::int64_t>(size);
    // Block 3 of 100 bytes would fill bytes 300 to 399, so a file shorter than 400 bytes differs
    // without being read.
    if (offset + static_cast<std::int64_t>(size) > extended_.length) {
        observer_.difference(extended_.path.text);
        return;
    }
    std::uint8_t live[max_block_size];
    extended_read(extended_, offset, live, size);
    if (std::memcmp(block, live, size) != 0) observer_.difference(extended_.path.text);
}

}  // namespace repair
