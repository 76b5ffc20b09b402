/*
 * Turns the scan's calls into tallies in a check_findings owned elsewhere and, when that holds a
 * list, into lines of it. area_start must come before an area's other calls, because the lines
 * take their area number and name, and for block findings their path, from the area it stored.
 */
#include "repair/scan/findings_observer.h"

#include <string>

#include "repair/formats/pstring.h"
#include "repair/formats/records.h"
#include "repair/formats/text_buffer.h"

namespace repair {

findings_observer::findings_observer(check_findings& findings) : findings_(findings) {}

void findings_observer::area_start(const scanned_area& area) {
    area_ = area;
    if (listing()) note_area_start(findings_, area.first_record);
}

void findings_observer::stray_new(const char* path) {
    ++findings_.stray_new_files;
    if (listing()) list_area_finding(finding_kind::stray_new, path, nullptr, {});
}

void findings_observer::dir_missing(const char* dir_path) {
    // Just the first path is kept: at a count of 0 it is copied and the count becomes 1, and later
    // calls only raise the count.
    if (findings_.missing_dirs++ == 0) join_path(findings_.first_missing_dir, {dir_path});
    if (listing()) list_area_finding(finding_kind::missing, dir_path, nullptr, {});
}

void findings_observer::dir_shared(const char* dir_path, std::int32_t first_area) {
    if (listing()) list_area_finding(finding_kind::dir_shared, dir_path, nullptr, "area " + std::to_string(first_area));
}

void findings_observer::block_outside(const scanned_record& record, std::int32_t index) {
    ++findings_.blocks_outside;
    if (listing()) list_area_finding(finding_kind::block_outside, area_.dir_path, &record, std::to_string(index));
}

void findings_observer::block_referenced(const scanned_record& record, std::int32_t index) {
    // note_block_reference stands left of the && because it must run in a check without a list
    // too; swapped, those references would go unrecorded.
    if (note_block_reference(findings_, index, record.ordinal) && listing())
        list_area_finding(finding_kind::block_shared, area_.dir_path, &record, first_holder_of(findings_, index));
}

void findings_observer::part_record(const char* dir_path, std::size_t size) {
    ++findings_.part_record_dirs;
    if (listing()) list_area_finding(finding_kind::part_record, dir_path, nullptr, std::to_string(size));
}

void findings_observer::long_records(const char* dir_path) {
    if (findings_.long_record_dirs++ == 0) join_path(findings_.first_long_record_dir, {dir_path});
    if (listing()) list_area_finding(finding_kind::record_size, dir_path, nullptr, "148");
}

void findings_observer::difference(const char* file) {
    // Tested before the flag is set, so that a second differing file does not overwrite the first
    // one's name.
    if (!findings_.would_change) join_path(findings_.first_difference, {file});
    findings_.would_change = true;
}

bool findings_observer::seen_enough() const { return findings_.stop_at_difference && findings_.would_change; }

void findings_observer::list_area_finding(finding_kind kind, const char* path, const scanned_record* record,
                                          std::string_view detail) {
    finding_line line;
    line.area = area_.number;
    line.area_name = area_.name;
    line.path = path;
    // Findings that are not about a record pass nullptr, and the line's record number and file
    // name then keep their defaults.
    if (record != nullptr) {
        line.record = record->number;
        line.file_name = pstring_view(record->bytes + file_name_offset, file_name_width);
    }
    line.kind = kind;
    line.detail = detail;
    list_finding(*findings_.list, line);
}

}  // namespace repair
