// The repair's output: each record into the .NEW beside its .DIR, each block
// into extended.new, both through write batches; and the swap journal's
// draft, an entry for every .DIR read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/folder_stamps.h"
#include "repair/journal/journal_draft.h"
#include "repair/state/run_state.h"
#include "repair/scan/scan_observer.h"
#include "repair/scan/scan_output.h"
#include "repair/scan/write_batch.h"

namespace repair {

// Large (two write batches of 1 MiB), so made on the heap.
class repair_output final : public scan_output {
public:
    // Starts gathering extended.new (run.extended_new, open) and begins
    // the journal's draft.
    explicit repair_output(run_state& run);

    // The .DIR opened deny read-write and stamped before its first read;
    // for one that holds anything and that no earlier area named, the .NEW
    // made.
    records_source open_area(journal_entry& entry, scanned_dirs& scanned) override;
    // The .NEW closed and stamped, the .DIR closed, and the .DIR added to
    // the draft.
    void close_area(journal_entry& entry) override;

    std::uint8_t* record_room(std::uint8_t* own, std::size_t size) override;
    void record_made(const std::uint8_t* record, const std::uint8_t* as_read, std::size_t size) override;
    std::uint8_t* part_record_room(std::uint8_t* own, std::size_t size) override;
    void records_done() override;

    std::uint8_t* block_room(std::uint8_t* own, std::size_t size) override;
    void block_made(const std::uint8_t* block, std::size_t size, std::int32_t number, bool as_read) override;

    // What the batches and the draft still hold goes out.
    void finish() override;

    // True when a record or a block written differs from the one read. Else
    // the new files hold what the live ones do, unless some block was left
    // out: their lengths tell (close_areas_and_descriptions).
    bool wrote_changes() const { return wrote_changes_; }

private:
    run_state& run_;
    path_buffer extended_new_path_;
    platform::stream* dir_ = nullptr;
    platform::stream* new_file_ = nullptr;
    std::int64_t unsent_bytes_ = 0;  // written to extended.new since its last writeback
    bool wrote_changes_ = false;
    folder_stamps folders_;
    write_batch extended_out_;
    write_batch new_out_;
};

// A repair notes nothing it finds, but ends before the swap at a .DIR that
// reads as 148-byte records where the version says 146, naming it.
class repair_observer final : public scan_observer {
public:
    void long_records(const char* dir_path) override;
};

}  // namespace repair
