#include "repair/area_scan.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "repair/block_cleaning.h"
#include "repair/data_files.h"
#include "repair/pstring.h"
#include "repair/run_failure.h"
#include "screen/screen.h"

namespace repair {
namespace {

// What the scan of one area needs besides the run state, in fixed buffers.
struct scan_context {
    run_state& run;
    path_buffer extended_path;
    path_buffer extended_new_path;
    std::int32_t extended_length = 0;
};

// Copies the record's description block to extended.new and gives the record
// the block's new number. A block wholly outside EXTENDED.DAT leaves the
// record without a description; a block cut short by the end of the file is
// completed with zero bytes, never with bytes of another block.
void copy_description(scan_context& scan, file_record& record) {
    run_state& run = scan.run;
    const std::int32_t index = desc_index(record);
    if (index == no_description) return;
    const std::size_t size = block_size(run.lines_per_desc);
    const std::int64_t offset = std::int64_t{index} * static_cast<std::int64_t>(size);
    if (index < 0 || offset >= scan.extended_length) {
        set_desc_index(record, no_description);
        return;
    }
    std::uint8_t block[max_block_size] = {};
    const auto available = static_cast<std::size_t>(std::min<std::int64_t>(size, scan.extended_length - offset));
    seek_or_fail(run.extended, static_cast<std::int32_t>(offset), scan.extended_path.text);
    read_or_fail(run.extended, block, available, scan.extended_path.text);
    clean_block(block, run.lines_per_desc);
    ++run.files_described;
    write_or_fail(run.extended_new, block, size, scan.extended_new_path.text);
    set_desc_index(record, run.next_block);
    ++run.next_block;
}

// Copies every whole record of the open .DIR to the .NEW, renumbered, and a
// trailing part-record unchanged so that no byte of the file is lost.
void copy_records(scan_context& scan, platform::stream* dir, const char* dir_path, std::int32_t dir_length,
                  platform::stream* new_file, const char* new_path) {
    run_state& run = scan.run;
    seek_or_fail(dir, 0, dir_path);
    std::int32_t processed = 0;
    file_record record;
    char name[file_name_width];
    while (dir_length - processed >= static_cast<std::int32_t>(file_record_size)) {
        read_or_fail(dir, record.bytes, file_record_size, dir_path);
        pstring_copy(record.bytes + file_name_offset, file_name_width, name, sizeof name);
        screen::print_at(7, 5, screen::light_grey, "%12s", name);
        copy_description(scan, record);
        processed += static_cast<std::int32_t>(file_record_size);
        write_or_fail(new_file, record.bytes, file_record_size, new_path);
        ++run.files_processed;
    }
    const auto rest = static_cast<std::size_t>(dir_length - processed);
    if (rest > 0) {
        read_or_fail(dir, record.bytes, rest, dir_path);
        write_or_fail(new_file, record.bytes, rest, new_path);
    }
}

bool same_directory_entry(const area_files& a, const area_files& b) {
    return a.directory.device == b.directory.device && a.directory.inode == b.directory.inode &&
           strcasecmp(a.dir_path.text + path_name_offset(a.dir_path.text),
                      b.dir_path.text + path_name_offset(b.dir_path.text)) == 0;
}

// Adds the .DIR to the list of areas to swap. A .DIR that two area records
// name (in any spelling) is swapped once, with the .NEW of its last scan:
// swapping it twice would delete the first swap's backup, the original.
// Hard links under other names are other entries and are swapped each.
void remember_area(run_state& run, const area_files& area) {
    for (area_files& known : run.areas)
        if (same_directory_entry(known, area)) {
            known.has_new = known.has_new || area.has_new;
            return;
        }
    run.areas.push_back(area);
}

// The stamp of the directory that holds the path's file.
void stamp_directory_of(const path_buffer& path, platform::file_stamp& stamp) {
    path_buffer directory = path;
    const std::size_t name_offset = path_name_offset(path.text);
    replace_tail(directory, name_offset, name_offset == 0 ? "." : "");
    if (platform::file_stamp_of(directory.text, &stamp) != 0) fail_reading(path.text);
}

void scan_area(scan_context& scan, area_record& area) {
    run_state& run = scan.run;
    pstring_to_c(area.bytes + dir_name_offset, dir_name_width);
    const char* dir_name = reinterpret_cast<const char*>(area.bytes + dir_name_offset);
    screen::print_at(7, 4, screen::light_grey, "%-8s", dir_name);

    const char* directory = run.data_dir;
    if (has_area_dir(area)) {
        pstring_to_c(area.bytes + area_dir_offset, area_dir_width);
        directory = reinterpret_cast<const char*>(area.bytes + area_dir_offset);
    }
    area_files files{};
    join_path(files.dir_path, {directory, dir_name, ".DIR"});
    files.extension_offset = std::strlen(files.dir_path.text) - 4;

    platform::stream* dir = open_or_fail(files.dir_path.text, "r+b", platform::deny_read_write);
    // Stamped before the first read, so the swap sees any change made from
    // here on, also by a program that takes no lock.
    if (platform::stream_stamp(dir, &files.stamp) != 0) fail_reading(files.dir_path.text);
    stamp_directory_of(files.dir_path, files.directory);
    const std::int32_t dir_length = file_length(dir, files.dir_path.text);
    if (dir_length > 0) {
        path_buffer new_path = files.dir_path;
        replace_tail(new_path, files.extension_offset, ".NEW");
        platform::stream* new_file = open_or_fail(new_path.text, "wb", platform::deny_read_write);
        copy_records(scan, dir, files.dir_path.text, dir_length, new_file, new_path.text);
        sync_and_close_or_fail(new_file, new_path.text);
        files.has_new = true;
    }
    close_or_fail(dir, files.dir_path.text);
    remember_area(run, files);
}

}  // namespace

void scan_areas(run_state& run) {
    scan_context scan{run, {}, {}, 0};
    join_path(scan.extended_path, {run.data_dir, "extended.dat"});
    join_path(scan.extended_new_path, {run.data_dir, "extended.new"});
    path_buffer fbases_path;
    join_path(fbases_path, {run.data_dir, "FBASES.DAT"});
    scan.extended_length = file_length(run.extended, scan.extended_path.text);

    seek_or_fail(run.fbases, 0, fbases_path.text);
    screen::print_at(1, 4, screen::white, "Area:");
    screen::print_at(1, 5, screen::white, "File:");
    area_record area;
    for (std::int32_t area_index = 0; area_index != run.area_count; ++area_index) {
        read_or_fail(run.fbases, area.bytes, area_record_size, fbases_path.text);
        scan_area(scan, area);
    }
}

}  // namespace repair
