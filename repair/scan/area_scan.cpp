#include "repair/scan/area_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "repair/formats/area_paths.h"
#include "repair/formats/block_cleaning.h"
#include "repair/formats/dir_layout.h"
#include "repair/formats/pstring.h"
#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"
#include "repair/scan/check_findings.h"
#include "repair/scan/check_output.h"
#include "repair/scan/compared_output.h"
#include "repair/scan/extended_reader.h"
#include "repair/scan/findings_observer.h"
#include "repair/scan/repair_output.h"
#include "repair/scan/scan_observer.h"
#include "repair/scan/scan_output.h"
#include "repair/scan/write_batch.h"
#include "screen/screen.h"

namespace repair {
namespace {

// A file's name as row 5 shows it: the 12 characters of a DOS name and the
// zero byte. A longer name, from a damaged length byte, would run on into
// the rows below.
constexpr std::size_t shown_name_size = 13;

// What the scan needs throughout: the run state, what it reads and where
// its records and blocks and its findings go.
struct scan_context {
    run_state& run;
    // The description blocks' file the scan reads: EXTENDED.DAT, or the
    // file a check reads in its place.
    const extended_reader& extended;
    scan_output& output;
    scan_observer& observer;
    scanned_dirs scanned;
    // Large reads of each .DIR, instead of a system call every few records.
    std::uint8_t dir_in[write_batch_size];
};

// The progress, on rows 4 and 5: the area's .DIR name and the file name of
// the record being copied.
void show_progress_headings() {
    screen::print_at(1, 4, screen::white, "Area:");
    screen::print_at(1, 5, screen::white, "File:");
}

void show_area_progress(const char* dir_name) { screen::print_at(7, 4, screen::light_grey, "%-8s", dir_name); }

void show_record_progress(const std::uint8_t* record) {
    char name[shown_name_size];
    pstring_copy(record + file_name_offset, file_name_width, name, sizeof name);
    screen::print_at(7, 5, screen::light_grey, "%12s", name);
}

// Row 5 shows every record's name in the same 12 cells, each covering the
// one before, so only the last name drawn is ever seen: the scan draws one
// record in `progress_step`, the last of each read of records (before the
// next read overwrites it) and, through the screen's call before a message,
// the record in hand when a message or an early end comes.
constexpr std::size_t progress_step = 128;

// The record read whose name row 5 is yet to show; nullptr when it shows
// the last record read.
const std::uint8_t* unshown_record = nullptr;

void show_unshown_record() {
    if (unshown_record == nullptr) return;
    show_record_progress(unshown_record);
    unshown_record = nullptr;
}

// For as long as a scan runs, a message first shows the unshown record. Also
// undone by a run that ends by unwinding, so nothing points into its buffers.
struct progress_catch_up {
    progress_catch_up() { screen::set_before_message(show_unshown_record); }
    ~progress_catch_up() {
        screen::set_before_message(nullptr);
        unshown_record = nullptr;
    }
    progress_catch_up(const progress_catch_up&) = delete;
    progress_catch_up& operator=(const progress_catch_up&) = delete;
};

// Copies the record's description block, cleaned, to the output's next
// block and gives the record the block's new number. A block wholly outside
// EXTENDED.DAT leaves the record without a description; a block cut short
// by the end of the file is completed with zero bytes, never with bytes of
// another block.
void copy_description(scan_context& scan, std::uint8_t* record, const scanned_record& scanned) {
    run_state& run = scan.run;
    std::uint8_t* index_field = record + run.file_layout.desc_index_offset;
    const std::int32_t index = read_le32(index_field);
    if (index == no_description) return;
    const std::size_t size = block_size(run.lines_per_desc);
    const std::int64_t offset = std::int64_t{index} * static_cast<std::int64_t>(size);
    if (index < 0 || offset >= scan.extended.length) {
        scan.observer.block_outside(scanned, index);
        write_le32(index_field, no_description);
        return;
    }
    scan.observer.block_referenced(scanned, index);
    std::uint8_t own[max_block_size];
    std::uint8_t* block = scan.output.block_room(own, size);
    const auto available = static_cast<std::size_t>(std::min<std::int64_t>(size, scan.extended.length - offset));
    extended_read(scan.extended, offset, block, available);
    std::memset(block + available, 0, size - available);
    const bool cleaned = clean_block(block, run.lines_per_desc);
    ++run.files_described;
    scan.output.block_made(block, size, run.next_block, available == size && !cleaned);
    write_le32(index_field, run.next_block);
    ++run.next_block;
}

// How many records ahead of the one being copied the scan asks for its
// block. The blocks lie in EXTENDED.DAT in no order, so each copy would
// otherwise wait for memory; a few records' work hides that wait.
constexpr std::size_t prefetch_distance = 8;

void prefetch_description(const scan_context& scan, const std::uint8_t* record) {
    const std::int32_t index = read_le32(record + scan.run.file_layout.desc_index_offset);
    if (index < 0) return;
    const std::size_t size = block_size(scan.run.lines_per_desc);
    extended_prefetch(scan.extended, std::int64_t{index} * static_cast<std::int64_t>(size), size);
}

// Copies every whole record of the source to the output, renumbered, and a
// trailing part-record unchanged so that no byte of the file is lost. Where
// the version says 146 bytes, the bytes read are judged for 148-byte
// records.
void copy_records(scan_context& scan, const records_source& source) {
    run_state& run = scan.run;
    const bool judged = !run.version_forced;
    long_date_reading layout;
    seek_or_fail(source.file, 0, source.path);
    const std::size_t record_size = run.file_layout.size;
    const auto whole_records = static_cast<std::size_t>(source.length) / record_size;
    file_record own;
    std::int32_t record_number = 0;
    read_record_batches(
        source.file, source.path, record_size, whole_records, scan.dir_in, sizeof scan.dir_in, true,
        [&](const std::uint8_t* records, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                if (i + prefetch_distance < count)
                    prefetch_description(scan, records + (i + prefetch_distance) * record_size);
                const std::uint8_t* as_read = records + i * record_size;
                if (judged) judge_long_dates(layout, as_read, record_size);
                std::uint8_t* record = scan.output.record_room(own.bytes, record_size);
                std::memcpy(record, as_read, record_size);
                unshown_record = as_read;
                if ((i + 1) % progress_step == 0) show_unshown_record();
                copy_description(scan, record, {++record_number, run.files_processed, record});
                scan.output.record_made(record, as_read, record_size);
                ++run.files_processed;
            }
            show_unshown_record();
            return true;
        });
    const std::size_t rest = static_cast<std::size_t>(source.length) - whole_records * record_size;
    if (rest > 0) {
        scan.observer.part_record(source.path, rest);
        // Read when the output writes or compares it, or when its bytes are
        // yet to be judged.
        std::uint8_t* part = scan.output.part_record_room(own.bytes, rest);
        if (part == nullptr && judged && layout.every_record_long) part = own.bytes;
        if (part != nullptr) {
            read_or_fail(source.file, part, rest, source.path);
            scan.output.part_record_made(part, rest);
            if (judged) judge_long_dates(layout, part, rest);
        }
    }
    scan.output.records_done();
    if (judged && reads_as_long_dates(layout)) scan.observer.long_records(source.path);
}

void scan_area(scan_context& scan, area_record& area, std::int32_t number) {
    const std::string_view area_name = area_name_of(area);
    const char* dir_name = area_dir_name(area);
    show_area_progress(dir_name);
    journal_entry entry;
    const area_file_paths files = area_files_of(area, dir_name, scan.run.board);
    entry.live = files.dir;
    entry.backup = files.backup;
    entry.fresh = files.fresh;
    scan.observer.area_start({number, area_name, entry.live.text, scan.run.files_processed});
    // A .DIR that an earlier area named (in any spelling, or through a
    // drive letter) is that area's alone.
    scan.scanned.set_area(number);
    const records_source source = scan.output.open_area(entry, scan.scanned);
    if (source.shared_with != 0) {
        scan.observer.dir_shared(entry.live.text, source.shared_with);
        return;
    }
    if (source.file != nullptr) copy_records(scan, source);
    scan.output.close_area(entry);
}

// Every area of FBASES.DAT, in file order, until the observer has seen
// enough; then the output's end.
void scan_all(scan_context& scan) {
    run_state& run = scan.run;
    const path_buffer& fbases_path = run.board.fbases;
    seek_or_fail(run.fbases, 0, fbases_path.text);
    show_progress_headings();
    area_record area;
    for (std::int32_t area_index = 0; area_index != run.area_count; ++area_index) {
        stop_if_interrupted();
        if (scan.observer.seen_enough()) break;
        read_or_fail(run.fbases, area.bytes, area_record_size, fbases_path.text);
        scan_area(scan, area, area_index + 1);
    }
    scan.output.finish();
}

// The scan over `output`, its blocks read from `extended`.
void scan_over(run_state& run, const extended_reader& extended, scan_output& output, scan_observer& observer) {
    // Large (a read buffer of 1 MiB), so not on the stack.
    const auto scan = std::unique_ptr<scan_context>(
        new scan_context{
            .run = run, .extended = extended, .output = output, .observer = observer, .scanned = {}, .dir_in = {}});
    const progress_catch_up catch_up;
    scan_all(*scan);
}

extended_reader reader_of(const run_state& run, board_file extended_file) {
    return extended_reader_of(run.extended, run.board.*extended_file);
}

}  // namespace

void open_areas_and_descriptions(run_state& run, int extended_sharing, board_file extended_file) {
    const path_buffer& fbases = run.board.fbases;
    run.fbases = open_or_fail(fbases.text, "rb", platform::deny_none);
    run.area_count = static_cast<std::int32_t>(whole_area_records(file_length(run.fbases, fbases.text)));
    run.extended = open_or_fail((run.board.*extended_file).text, "rb", extended_sharing);
}

bool close_areas_and_descriptions(run_state& run, std::int64_t repaired_length) {
    const path_buffer& extended = run.board.extended;
    const path_buffer& fbases = run.board.fbases;
    const std::int32_t live_length = file_length(run.extended, extended.text);
    run.removed_bytes = static_cast<std::int32_t>(live_length - repaired_length);
    close_or_fail(run.extended, extended.text);
    close_or_fail(run.fbases, fbases.text);
    run.extended = run.fbases = nullptr;
    return repaired_length != live_length;
}

bool scan_areas(run_state& run) {
    const extended_reader extended = reader_of(run, &board_paths::extended);
    repair_observer observer;
    const auto output = std::make_unique<repair_output>(run);
    scan_over(run, extended, *output, observer);
    return output->wrote_changes();
}

void check_areas(run_state& run, check_findings& findings) {
    const check_sources& sources = findings.sources;
    const extended_reader extended = reader_of(run, sources.extended_read);
    findings_observer observer(findings);
    std::unique_ptr<scan_output> output;
    if (sources.dir_compared != nullptr)
        output = std::make_unique<compared_output>(run, sources, observer);
    else
        output = std::make_unique<check_output>(extended, observer);
    scan_over(run, extended, *output, observer);
}

}  // namespace repair
