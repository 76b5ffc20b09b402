#include "repair/scan/repair_output.h"

#include <cstring>

#include "repair/io/checked_io.h"
#include "repair/io/folder_stamps.h"
#include "repair/io/run_ending.h"
#include "repair/state/journal_failure.h"
#include "screen/screen.h"

namespace repair {
namespace {

// extended.new is handed to the disk in pieces of this size while the scan
// goes on, so that its sync at the end has little left to write.
constexpr std::int64_t writeback_step = std::int64_t{8} << 20;

}  // namespace

repair_output::repair_output(run_state& run) : run_(run) {
    extended_new_path_ = run.board.extended_new;
    batch_open(extended_out_, run.extended_new, extended_new_path_.text);
    const journal_result begun = begin_journal(run.journal, run.board, run.extended_stamp, extended_new_path_);
    end_run_if_journal_failed(run.journal, begun);
}

records_source repair_output::open_area(journal_entry& entry, scanned_dirs& scanned) {
    dir_ = open_dir_or_fail(entry.live.text, "r+b", platform::deny_read_write);
    // Stamped before the first read, so the swap sees any change made from
    // here on, also by a program that takes no lock.
    if (platform::stream_stamp(dir_, &entry.stamp) != 0) fail_reading(entry.live.text);
    if (const std::int32_t first = scanned.earlier_naming(entry.stamp); first != 0) {
        close_or_fail(dir_, entry.live.text);
        dir_ = nullptr;
        return {.shared_with = first};
    }
    stamp_folder_of(folders_, entry.live, entry.directory);
    disk_spelling_of(entry.live, entry.live_on_disk);
    const std::int32_t dir_length = file_length(dir_, entry.live.text);
    // An empty .DIR gets no .NEW and is not swapped, but it is checked
    // before the swap: a record added to it meanwhile would point into the
    // old EXTENDED.DAT.
    entry.kind = dir_length > 0 ? journal_kind::swap : journal_kind::check_only;
    if (dir_length == 0) return {};
    new_file_ = open_or_fail(entry.fresh.text, "wb", platform::deny_read_write);
    take_owner_and_mode_or_fail(new_file_, entry.fresh.text, dir_, entry.live.text);
    batch_open(new_out_, new_file_, entry.fresh.text);
    return {dir_, entry.live.text, dir_length};
}

void repair_output::close_area(journal_entry& entry) {
    if (new_file_ != nullptr) {
        // The disk starts on it now; it is synced just before the swap.
        if (platform::stream_start_writeback(new_file_) != 0) fail_writing(entry.fresh.text);
        close_and_stamp_or_fail(new_file_, entry.fresh_stamp, entry.fresh.text);
        new_file_ = nullptr;
    }
    close_or_fail(dir_, entry.live.text);
    dir_ = nullptr;
    // Once a file, as a second swap of it would delete the first one's
    // backup, the original: open_area let no .DIR that an earlier area named
    // get this far.
    end_run_if_journal_failed(run_.journal, journal_append(run_.journal, entry));
}

// Each record is made in the .NEW's batch, so that it is copied once.
std::uint8_t* repair_output::record_room(std::uint8_t*, std::size_t size) { return batch_reserve(new_out_, size); }

std::uint8_t* repair_output::part_record_room(std::uint8_t*, std::size_t size) {
    return batch_reserve(new_out_, size);
}

void repair_output::record_made(const std::uint8_t* record, const std::uint8_t* as_read, std::size_t size) {
    if (!wrote_changes_ && std::memcmp(record, as_read, size) != 0) wrote_changes_ = true;
}

void repair_output::records_done() { batch_flush(new_out_); }

std::uint8_t* repair_output::block_room(std::uint8_t*, std::size_t size) { return batch_reserve(extended_out_, size); }

void repair_output::block_made(const std::uint8_t*, std::size_t size, std::int32_t, bool as_read) {
    if (!as_read) wrote_changes_ = true;
    unsent_bytes_ += static_cast<std::int64_t>(size);
    if (unsent_bytes_ < writeback_step) return;
    unsent_bytes_ = 0;
    batch_flush(extended_out_);
    if (platform::stream_start_writeback(run_.extended_new) != 0) fail_writing(extended_new_path_.text);
}

void repair_output::finish() {
    batch_flush(extended_out_);
    // The draft is read back before the swap; what it still holds goes out
    // now, so that a full disk shows as the failed write it is.
    if (platform::stream_start_writeback(run_.journal.file) != 0) fail_writing(run_.journal.path.text);
}

void repair_observer::long_records(const char* dir_path) {
    screen::show_message(long_records_line, screen::message_show, 0);
    path_buffer line;
    format_message(line, "\"%s\"", dir_path);
    end_before_replacing(line.text);
}

}  // namespace repair
