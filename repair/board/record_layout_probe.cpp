/*
 * Settles run.file_layout for a forced run by sampling the board's own .DIR files. The area walk
 * hands one .DIR at a time to judge_dir, which classes it through a read buffer shared by the
 * whole walk. The first path of each class is kept, and those two paths alone carry the verdict:
 * both filled means a mixed board and the end of the run, only the long one filled switches the
 * layout.
 */
#include "repair/board/record_layout_probe.h"

#include <memory>

#include "platform/file_services.h"
#include "repair/board/area_walk.h"
#include "repair/formats/dir_layout.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"
#include "screen/screen.h"

namespace repair {
namespace {

// An undecided .DIR counts for neither side, so it can't make a board mixed.
enum class dir_kind { undecided, short_dates, long_dates };

// Whole 148-byte records read at once.
constexpr std::size_t records_per_read = 64 * 1024 / long_date_records.size;

// How the .DIR reads; undecided when it does not open, is empty, or is too
// short for a whole record of either layout. Reading stops at the first
// record without the long date.
dir_kind judge_dir(const char* path, std::uint8_t* buffer) {
    platform::stream* dir = platform::open_shared(path, "rb", platform::deny_none);
    if (dir == nullptr) return dir_kind::undecided;
    const std::int32_t length = file_length(dir, path);
    dir_kind kind = dir_kind::undecided;
    // Measured against the shorter layout: 146 or 147 bytes pass, yet give whole_records 0, so no
    // record is judged and the result rests on the untouched reading.
    if (length >= static_cast<std::int32_t>(short_date_records.size)) {
        const std::size_t record_size = long_date_records.size;
        const std::size_t whole_records = static_cast<std::size_t>(length) / record_size;
        long_date_reading reading;
        seek_or_fail(dir, 0, path);
        // The capacity passed is 442 * 148 = 65,416 bytes; the caller's buffer must hold at least
        // that. A false from the callback stops the reading.
        read_records(dir, path, record_size, whole_records, buffer, records_per_read * record_size, false,
                     [&reading](const std::uint8_t* record) {
                         judge_long_dates(reading, record, long_date_records.size);
                         return reading.every_record_long;
                     });
        kind = reads_as_long_dates(reading) ? dir_kind::long_dates : dir_kind::short_dates;
    }
    close_or_fail(dir, path);
    return kind;
}

void list_record_size(findings_list& list, const area_entry& entry, dir_kind kind) {
    finding_line line;
    line.area = entry.number;
    line.area_name = area_name_of(entry.area);
    line.path = entry.files.dir.text;
    line.kind = finding_kind::record_size;
    line.detail = kind == dir_kind::long_dates ? "148" : kind == dir_kind::short_dates ? "146" : "none";
    list_finding(list, line);
}

[[noreturn]] void refuse_mixed_layouts(const path_buffer& long_dir, const path_buffer& short_dir) {
    screen::show_message("The .DIR files mix two record layouts; a board must be of one.", screen::message_show, 0);
    path_buffer line;
    format_message(line, "Read as 148-byte records: \"%s\"", long_dir.text);
    screen::show_message(line.text, screen::message_show, 0);
    end_run_saying("Read as 146-byte records: \"%s\"", short_dir.text, "Nothing has been changed.  Aborting...");
}

}  // namespace

void choose_record_layout(run_state& run, findings_list* list) {
    if (!run.version_forced) return;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[records_per_read * long_date_records.size]);
    path_buffer long_dir, short_dir;  // the first .DIR of each kind
    // An empty path means that no .DIR of that kind has been met yet.
    const auto mixed = [&] { return long_dir.text[0] != '\0' && short_dir.text[0] != '\0'; };
    for_each_area_dir(run.board, [&](const area_entry& entry) {
        const dir_kind kind = judge_dir(entry.files.dir.text, buffer.get());
        if (list != nullptr) list_record_size(*list, entry, kind);
        if (kind == dir_kind::long_dates && long_dir.text[0] == '\0') long_dir = entry.files.dir;
        if (kind == dir_kind::short_dates && short_dir.text[0] == '\0') short_dir = entry.files.dir;
        // The message names one .DIR of each kind; a list names them all.
        if (list == nullptr && mixed()) refuse_mixed_layouts(long_dir, short_dir);
    });
    // True here only with a list, since without one the walk has already ended the run; that is
    // why *list needs no null test. The list is completed first because the refusal doesn't
    // return.
    if (mixed()) {
        complete_findings_list(*list);
        refuse_mixed_layouts(long_dir, short_dir);
    }
    // With mixed boards gone, one long .DIR speaks for every decided one; otherwise the layout
    // stays as it was.
    if (long_dir.text[0] != '\0') run.file_layout = long_date_records;
}

}  // namespace repair
