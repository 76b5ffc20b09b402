/*
 * Walks two sets of files side by side: the scan reads the file that open_area returns, and
 * whatever it makes is matched with the next bytes of the compared one. The .DIR pair is opened
 * for each area, while the compared EXTENDED.DAT file stays open until finish, because blocks run
 * on across areas. Nothing here seeks, so the order of calls decides which bytes meet.
 */
#include "repair/scan/compared_output.h"

#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"

namespace repair {

compared_output::compared_output(const run_state& run, const check_sources& sources, scan_observer& observer)
    : sources_(sources), observer_(observer) {
    compared_open(extended_, run.board.*sources.extended_compared);
}

records_source compared_output::open_area(journal_entry& entry, scanned_dirs& scanned) {
    platform::file_stamp live;
    if (platform::file_access(entry.live.text, platform::access_exists) != 0) return {};
    // Areas are told apart by the live .DIR even when the backup is the file read.
    if (platform::file_stamp_of(entry.live.text, &live) != 0) fail_reading(entry.live.text);
    if (const std::int32_t first = scanned.earlier_naming(live); first != 0) return {.shared_with = first};
    if (live.size == 0) return {};
    read_path_ = entry.*sources_.dir_read;
    if (platform::file_access(read_path_.text, platform::access_exists) != 0) {
        observer_.difference(read_path_.text);
        return {};
    }
    read_ = open_or_fail(read_path_.text, "rb", platform::deny_none);
    const std::int32_t read_length = file_length(read_, read_path_.text);
    compared_open(dir_, entry.*sources_.dir_compared);
    // A missing compared file has length 0. On a difference both files stay open for close_area,
    // which the scan still calls.
    if (read_length != dir_.length) {
        observer_.difference(dir_.path.text);
        return {};
    }
    return {read_, read_path_.text, read_length};
}

void compared_output::close_area(journal_entry&) {
    // dir_ is opened only after read_, so a null read_ leaves nothing to close.
    if (read_ == nullptr) return;
    close_or_fail(read_, read_path_.text);
    read_ = nullptr;
    compared_close(dir_);
}

void compared_output::record_made(const std::uint8_t* record, const std::uint8_t*, std::size_t size) {
    compare_next(dir_, record, size);
}

void compared_output::part_record_made(const std::uint8_t* part, std::size_t size) { compare_next(dir_, part, size); }

// The number is not needed, since blocks arrive in ascending order from 0.
void compared_output::block_made(const std::uint8_t* block, std::size_t size, std::int32_t, bool) {
    compare_next(extended_, block, size);
}

void compared_output::finish() {
    if (!compared_all(extended_)) observer_.difference(extended_.path.text);
    compared_close(extended_);
}

void compared_output::compare_next(compared_file& compared, const void* made, std::size_t size) {
    if (!compared_next(compared, made, size)) observer_.difference(compared.path.text);
}

}  // namespace repair
