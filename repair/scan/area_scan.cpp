#include "repair/scan/area_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "repair/formats/area_paths.h"
#include "repair/formats/block_cleaning.h"
#include "repair/formats/dir_layout.h"
#include "repair/formats/pstring.h"
#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"
#include "repair/journal/journal_draft.h"
#include "repair/scan/check_findings.h"
#include "repair/scan/compared_file.h"
#include "repair/scan/extended_reader.h"
#include "repair/scan/write_batch.h"
#include "screen/screen.h"

namespace repair {
namespace {

// extended.new is handed to the disk in pieces of this size while the scan
// goes on, so that its sync at the end has little left to write.
constexpr std::int64_t writeback_step = std::int64_t{8} << 20;

// A file's name as row 5 shows it: the 12 characters of a DOS name and the
// zero byte. A longer name, from a damaged length byte, would run on into
// the rows below.
constexpr std::size_t shown_name_size = 13;

// What the scan of one area needs besides the run state.
struct scan_context {
    run_state& run;
    // The check's findings; nullptr in a repair, which writes what the
    // check only compares.
    check_findings* findings;
    // The description blocks' file the scan reads: EXTENDED.DAT, or the
    // file a check reads in its place.
    extended_reader extended;
    path_buffer extended_new_path;
    std::int64_t unsent_bytes = 0;  // written to extended.new since its last writeback
    // Large reads of each .DIR and large writes of extended.new and each
    // .NEW, in order, instead of a system call every few records.
    write_batch extended_out;
    write_batch new_out;
    std::uint8_t dir_in[write_batch_size];
    // A check that compares with other files than it reads (compared_file.h)
    // reads them in step: EXTENDED.DAT's, and the area's .DIR's.
    compared_file compared_extended;
    compared_file compared_dir;
    // The repair's draft of the swap journal.
    journal_draft draft;
    // The area being scanned, for a listing check's lines.
    std::int32_t area_number = 0;
    std::string_view area_name;
    const char* dir_path = nullptr;
};

bool checking(const scan_context& scan) { return scan.findings != nullptr; }

bool listing(const scan_context& scan) { return checking(scan) && scan.findings->list != nullptr; }

// A listing check's line for the area being scanned; `record_number` 0 for
// a finding of the .DIR or the file beside it.
void list_area_finding(scan_context& scan, finding_kind kind, const char* path, std::int32_t record_number,
                       const std::uint8_t* record, std::string_view detail) {
    finding_line line;
    line.area = scan.area_number;
    line.area_name = scan.area_name;
    line.path = path;
    line.record = record_number;
    if (record != nullptr) line.file_name = pstring_view(record + file_name_offset, file_name_width);
    line.kind = kind;
    line.detail = detail;
    list_finding(*scan.findings->list, line);
}

// A check compares the block with the one the live EXTENDED.DAT holds where
// extended.new would hold it.
void check_block(scan_context& scan, const std::uint8_t* block, std::size_t size) {
    if (scan.findings->sources.extended_compared != nullptr) {
        compared_next(*scan.findings, scan.compared_extended, block, size);
        return;
    }
    const std::int64_t offset = std::int64_t{scan.run.next_block} * static_cast<std::int64_t>(size);
    if (offset + static_cast<std::int64_t>(size) > scan.extended.length) {
        compare_output(*scan.findings, block, nullptr, size, scan.extended.path.text);
        return;
    }
    std::uint8_t live[max_block_size];
    extended_read(scan.extended, offset, live, size);
    compare_output(*scan.findings, block, live, size, scan.extended.path.text);
}

// Where the next block of extended.new is made: in its batch, so that it
// is copied once; a check makes it in `own` instead.
std::uint8_t* next_block_room(scan_context& scan, std::uint8_t* own, std::size_t size) {
    return checking(scan) ? own : batch_reserve(scan.extended_out, size);
}

// The block made in next_block_room is complete.
void block_made(scan_context& scan, const std::uint8_t* block, std::size_t size) {
    if (checking(scan)) {
        check_block(scan, block, size);
        return;
    }
    scan.unsent_bytes += static_cast<std::int64_t>(size);
    if (scan.unsent_bytes < writeback_step) return;
    scan.unsent_bytes = 0;
    batch_flush(scan.extended_out);
    if (platform::stream_start_writeback(scan.run.extended_new) != 0) fail_writing(scan.extended_new_path.text);
}

// Copies the record's description block to extended.new and gives the record
// the block's new number. A block wholly outside EXTENDED.DAT leaves the
// record without a description; a block cut short by the end of the file is
// completed with zero bytes, never with bytes of another block. A listing
// check lists the record (its `record_number` in the .DIR) when its block
// lies outside or is an earlier record's.
void copy_description(scan_context& scan, std::uint8_t* record, std::int32_t record_number) {
    run_state& run = scan.run;
    std::uint8_t* index_field = record + run.file_layout.desc_index_offset;
    const std::int32_t index = read_le32(index_field);
    if (index == no_description) return;
    const std::size_t size = block_size(run.lines_per_desc);
    const std::int64_t offset = std::int64_t{index} * static_cast<std::int64_t>(size);
    if (index < 0 || offset >= scan.extended.length) {
        if (checking(scan)) ++scan.findings->blocks_outside;
        if (listing(scan))
            list_area_finding(scan, finding_kind::block_outside, scan.dir_path, record_number, record,
                              std::to_string(index));
        write_le32(index_field, no_description);
        return;
    }
    if (checking(scan) && note_block_reference(*scan.findings, index, run.files_processed) && listing(scan))
        list_area_finding(scan, finding_kind::block_shared, scan.dir_path, record_number, record,
                          first_holder_of(*scan.findings, index));
    std::uint8_t own[max_block_size];
    std::uint8_t* block = next_block_room(scan, own, size);
    const auto available = static_cast<std::size_t>(std::min<std::int64_t>(size, scan.extended.length - offset));
    extended_read(scan.extended, offset, block, available);
    std::memset(block + available, 0, size - available);
    clean_block(block, run.lines_per_desc);
    ++run.files_described;
    block_made(scan, block, size);
    write_le32(index_field, run.next_block);
    ++run.next_block;
}

// A .DIR of 148-byte records where the version says 146: the repair ends,
// the check counts it.
void found_long_records(scan_context& scan, const char* dir_path) {
    if (checking(scan)) {
        if (scan.findings->long_record_dirs++ == 0) join_path(scan.findings->first_long_record_dir, {dir_path});
        if (listing(scan)) list_area_finding(scan, finding_kind::record_size, dir_path, 0, nullptr, "148");
        return;
    }
    screen::show_message(long_records_line, screen::message_show, 0);
    path_buffer line;
    format_message(line, "\"%s\"", dir_path);
    end_before_replacing(line.text);
}

// Copies every whole record of the open .DIR to the .NEW, renumbered, and a
// trailing part-record unchanged so that no byte of the file is lost. Each
// record is made in the .NEW's batch; a check (new_file nullptr) makes it
// in a buffer of its own and compares it with the record as read. Where the
// version says 146 bytes, the bytes read are judged for 148-byte records.
void copy_records(scan_context& scan, platform::stream* dir, const char* dir_path, std::int32_t dir_length,
                  platform::stream* new_file, const char* new_path) {
    run_state& run = scan.run;
    const bool check = checking(scan);
    const bool compared = check && scan.findings->sources.dir_compared != nullptr;
    const bool judged = !run.version_forced;
    long_date_reading layout;
    seek_or_fail(dir, 0, dir_path);
    if (!check) batch_open(scan.new_out, new_file, new_path);
    const std::size_t record_size = run.file_layout.size;
    const auto whole_records = static_cast<std::size_t>(dir_length) / record_size;
    file_record own;
    char name[shown_name_size];
    std::int32_t record_number = 0;
    read_records(dir, dir_path, record_size, whole_records, scan.dir_in, sizeof scan.dir_in, true,
                 [&](const std::uint8_t* as_read) {
                     if (judged) judge_long_dates(layout, as_read, record_size);
                     std::uint8_t* record = check ? own.bytes : batch_reserve(scan.new_out, record_size);
                     std::memcpy(record, as_read, record_size);
                     pstring_copy(record + file_name_offset, file_name_width, name, sizeof name);
                     screen::print_at(7, 5, screen::light_grey, "%12s", name);
                     copy_description(scan, record, ++record_number);
                     if (compared) {
                         compared_next(*scan.findings, scan.compared_dir, record, record_size);
                     } else if (check) {
                         compare_output(*scan.findings, record, as_read, record_size, dir_path);
                     }
                     ++run.files_processed;
                     return true;
                 });
    const std::size_t rest = static_cast<std::size_t>(dir_length) - whole_records * record_size;
    if (rest > 0) {
        // A part-record is copied unchanged: the check reads it only to
        // judge it, or to compare it with another file.
        if (check) ++scan.findings->part_record_dirs;
        if (listing(scan))
            list_area_finding(scan, finding_kind::part_record, dir_path, 0, nullptr, std::to_string(rest));
        std::uint8_t* part = check ? own.bytes : batch_reserve(scan.new_out, rest);
        if (!check || compared || (judged && layout.every_record_long)) {
            read_or_fail(dir, part, rest, dir_path);
            if (compared) compared_next(*scan.findings, scan.compared_dir, part, rest);
            if (judged) judge_long_dates(layout, part, rest);
        }
    }
    if (!check) batch_flush(scan.new_out);
    if (judged && reads_as_long_dates(layout)) found_long_records(scan, dir_path);
}

// A check that reads one of an area's files (.DIR or .OLD) and compares with
// the other. An area whose .DIR is empty or missing takes no part: a repair
// leaves such a .DIR alone, so a .OLD beside it is no backup of the last
// repair. Else the other must be what a repair makes of the file read, to
// its last byte: a missing file, or one of another length, differs.
void compare_area(scan_context& scan, const journal_entry& entry) {
    check_findings& findings = *scan.findings;
    platform::file_stamp live;
    if (platform::file_access(entry.live.text, platform::access_exists) != 0) return;
    if (platform::file_stamp_of(entry.live.text, &live) != 0) fail_reading(entry.live.text);
    if (live.size == 0) return;
    const path_buffer read_path = beside_dir(entry.live, findings.sources.dir_read);
    if (platform::file_access(read_path.text, platform::access_exists) != 0) {
        compare_output(findings, "", nullptr, 0, read_path.text);
        return;
    }
    platform::stream* read = open_or_fail(read_path.text, "rb", platform::deny_none);
    const std::int32_t read_length = file_length(read, read_path.text);
    compared_open(scan.compared_dir, beside_dir(entry.live, findings.sources.dir_compared));
    if (read_length != scan.compared_dir.length) {
        compare_output(findings, "", nullptr, 0, scan.compared_dir.path.text);
    } else {
        copy_records(scan, read, read_path.text, read_length, nullptr, entry.fresh.text);
    }
    close_or_fail(read, read_path.text);
    compared_close(scan.compared_dir);
}

// The check of an area reads its .DIR as the repair does, under a shared
// lock, and notes a .NEW found beside it.
void check_area(scan_context& scan, const journal_entry& entry) {
    check_findings& findings = *scan.findings;
    if (findings.sources.dir_compared != nullptr) {
        compare_area(scan, entry);
        return;
    }
    if (listing(scan)) note_area_start(findings, scan.run.files_processed);
    if (platform::file_access(entry.fresh.text, platform::access_exists) == 0) {
        ++findings.stray_new_files;
        if (listing(scan)) list_area_finding(scan, finding_kind::stray_new, entry.fresh.text, 0, nullptr, {});
    }
    platform::stream* dir = open_or_fail(entry.live.text, "rb", platform::deny_none);
    const std::int32_t dir_length = file_length(dir, entry.live.text);
    if (dir_length > 0) copy_records(scan, dir, entry.live.text, dir_length, nullptr, entry.fresh.text);
    close_or_fail(dir, entry.live.text);
}

void scan_area(scan_context& scan, area_record& area) {
    run_state& run = scan.run;
    const char* dir_name = area_dir_name(area);
    screen::print_at(7, 4, screen::light_grey, "%-8s", dir_name);

    journal_entry entry;
    area_dir_path(entry.live, area, dir_name, run.data_dir);
    entry.backup = beside_dir(entry.live, ".OLD");
    entry.fresh = beside_dir(entry.live, ".NEW");

    if (checking(scan)) {
        scan.dir_path = entry.live.text;
        check_area(scan, entry);
        return;
    }
    platform::stream* dir = open_or_fail(entry.live.text, "r+b", platform::deny_read_write);
    // Stamped before the first read, so the swap sees any change made from
    // here on, also by a program that takes no lock.
    if (platform::stream_stamp(dir, &entry.stamp) != 0) fail_reading(entry.live.text);
    stamp_directory_of(entry.live, entry.directory);
    disk_spelling_of(entry.live, entry.live_on_disk);
    const std::int32_t dir_length = file_length(dir, entry.live.text);
    // An empty .DIR gets no .NEW and is not swapped, but it is checked
    // before the swap: a record added to it meanwhile would point into the
    // old EXTENDED.DAT.
    entry.kind = dir_length > 0 ? journal_kind::swap : journal_kind::check_only;
    if (dir_length > 0) {
        platform::stream* new_file = open_or_fail(entry.fresh.text, "wb", platform::deny_read_write);
        copy_records(scan, dir, entry.live.text, dir_length, new_file, entry.fresh.text);
        // The disk starts on it now; it is synced just before the swap.
        if (platform::stream_start_writeback(new_file) != 0) fail_writing(entry.fresh.text);
        close_and_stamp_or_fail(new_file, entry.fresh_stamp, entry.fresh.text);
    }
    close_or_fail(dir, entry.live.text);
    remember_area(scan.draft, run.journal, entry);
}

// The scan of a repair (findings nullptr) or of a check.
void scan_all(run_state& run, check_findings* findings) {
    // Large (two write batches and a read buffer of 64 KiB each), so not on the stack.
    const std::unique_ptr<scan_context> context(
        new scan_context{run, findings, {}, {}, 0, {}, {}, {}, {}, {}, {}, 0, {}, nullptr});
    scan_context& scan = *context;
    const check_sources& sources = checking(scan) ? findings->sources : live_files;
    path_buffer extended_path;
    join_path(extended_path, {run.data_dir, sources.extended_read});
    join_path(scan.extended_new_path, {run.data_dir, "extended.new"});
    path_buffer fbases_path;
    join_path(fbases_path, {run.data_dir, "FBASES.DAT"});
    scan.extended = extended_reader_of(run.extended, extended_path);
    if (!checking(scan)) {
        batch_open(scan.extended_out, run.extended_new, scan.extended_new_path.text);
        begin_journal(run, scan.extended_new_path);
    }
    if (sources.extended_compared != nullptr) {
        path_buffer compared_path;
        join_path(compared_path, {run.data_dir, sources.extended_compared});
        compared_open(scan.compared_extended, compared_path);
    }

    seek_or_fail(run.fbases, 0, fbases_path.text);
    screen::print_at(1, 4, screen::white, "Area:");
    screen::print_at(1, 5, screen::white, "File:");
    area_record area;
    for (std::int32_t area_index = 0; area_index != run.area_count; ++area_index) {
        stop_if_interrupted();
        if (checking(scan) && findings->stop_at_difference && findings->would_change) break;
        read_or_fail(run.fbases, area.bytes, area_record_size, fbases_path.text);
        scan.area_number = area_index + 1;
        scan.area_name = area_name_of(area);
        scan_area(scan, area);
    }
    if (sources.extended_compared != nullptr) {
        // What a repair makes of EXTENDED.DAT ends where its last block does.
        if (!compared_all(scan.compared_extended))
            compare_output(*findings, "", nullptr, 0, scan.compared_extended.path.text);
        compared_close(scan.compared_extended);
    }
    if (!checking(scan)) {
        batch_flush(scan.extended_out);
        // The draft is read back before the swap; what it still holds goes
        // out now, so that a full disk shows as the failed write it is.
        if (platform::stream_start_writeback(run.journal.file) != 0) fail_writing(run.journal.path.text);
    }
}

}  // namespace

void open_areas_and_descriptions(run_state& run, int extended_sharing, const char* extended_name) {
    path_buffer path;
    join_path(path, {run.data_dir, "FBASES.DAT"});
    run.fbases = open_or_fail(path.text, "rb", platform::deny_none);
    run.area_count = static_cast<std::int32_t>(whole_area_records(file_length(run.fbases, path.text)));
    join_path(path, {run.data_dir, extended_name});
    run.extended = open_or_fail(path.text, "rb", extended_sharing);
}

bool close_areas_and_descriptions(run_state& run, std::int64_t repaired_length) {
    path_buffer extended, fbases;
    join_path(extended, {run.data_dir, "extended.dat"});
    join_path(fbases, {run.data_dir, "FBASES.DAT"});
    const std::int32_t live_length = file_length(run.extended, extended.text);
    run.removed_bytes = static_cast<std::int32_t>(live_length - repaired_length);
    close_or_fail(run.extended, extended.text);
    close_or_fail(run.fbases, fbases.text);
    run.extended = run.fbases = nullptr;
    return repaired_length != live_length;
}

void scan_areas(run_state& run) { scan_all(run, nullptr); }

void check_areas(run_state& run, check_findings& findings) { scan_all(run, &findings); }

}  // namespace repair
