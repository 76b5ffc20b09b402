// The swap journal: every pair of files that the replacement renames, in
// swap order, with the paths the run uses and the stamp of each live file as
// the scan read it.
//
// The scan writes it as a draft ("veltrask.jnd" in the data directory), one
// entry per .DIR, so that the run keeps no list of areas in memory (but for
// the paths of the files it made, which it removes if it fails). Just
// before the first rename the draft is synced and renamed to "veltrask.jnl";
// from then on, a run that dies part-way leaves the journal, and the next
// run finishes the swap from it. It is deleted once the last rename is on
// disk.
//
// Layout: a 64-byte header, then entries of 608 bytes, all little-endian.
//   header: 0 magic (24 bytes), 24 version (u32, 2), 28 checksum of bytes
//           0-27 (u32), rest zero. The entries fill the rest of the file.
//   entry:  0 kind (u8), 4 checksum of the entry with this field zero (u32),
//           8 size (i64), 16 modified_ns (i64), 24 device (u64), 32 inode
//           (u64): the live file as scanned; 40 device, 48 inode (u64): the
//           directory holding it; 56 size, 64 modified_ns, 72 device,
//           80 inode: the new file as this run wrote it (zero where there is
//           none); 88 offset (u32), 92 live byte, 93 backup byte, 94 flag
//           (u8, 0 or 1): an undo's content mark (zero otherwise); 96 live,
//           224 live as spelled on disk, 352 backup, 480 new: zero-terminated
//           paths of 128 bytes.
// An undo (repair/run/undo_run.h) writes the same journal with entries of its
// own kind: the swap of the live file with its backup, through the new
// file's name. Its stamps are those of the live file and of the backup.
// A journal of another version is refused as one that cannot be read.
#pragma once

#include <cstdint>

#include "platform/file_services.h"
#include "repair/formats/board_paths.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/checked_io.h"

namespace repair {
inline constexpr std::size_t journal_header_size = 64;
inline constexpr std::size_t journal_entry_size = 608;

enum class journal_kind : std::uint8_t {
    swap = 1,        // live -> backup, then new -> live
    check_only = 2,  // an empty .DIR: not swapped, only checked for changes
    undo_swap = 3,   // backup -> new, live -> backup, new -> live
};

// Where an undo's two files, the repaired live one and its backup, first
// differ within their common length, and each one's byte there: with their
// sizes, what tells them apart by content, which a power cut keeps.
struct content_mark {
    bool differs = false;  // false: the same bytes up to the shorter one's end
    std::uint32_t offset = 0;
    std::uint8_t live_byte = 0;
    std::uint8_t backup_byte = 0;
};

struct journal_entry {
    journal_kind kind = journal_kind::swap;
    platform::file_stamp stamp;      // the live file when the scan read it
    platform::file_stamp directory;  // device and inode of the directory holding it
    platform::file_stamp fresh_stamp;  // the new file once this run had written it; an undo's backup
    content_mark mark;                 // an undo's only
    path_buffer live;                // as the run names it, and as it is shown
    path_buffer live_on_disk;        // the same file, its name spelled as on disk
    path_buffer backup;
    path_buffer fresh;
};

// The journal file the run is writing or reading.
struct journal_file {
    platform::stream* file = nullptr;
    path_buffer path;
    std::int32_t count = 0;  // entries in it
};

// What became of a step of the journal. No step ends the run: its caller
// says what failed and ends the run.
enum class journal_outcome {
    done,
    // The step failed; nothing of a failed sync or commit stands, and no
    // journal is left.
    failed,
    // The journal is committed but its name may not be on disk, and it
    // could not be deleted again: it stays, and the next run makes the swap.
    failed_journal_stays,
};

struct journal_result {
    journal_outcome outcome = journal_outcome::done;
    platform::failure failure;  // of the call that failed, where not done
    // For the steps that write the draft: which kind of call failed, and
    // the run's own words for why where no call of the file services did.
    // The caller ends the run with them (fail_call) as a failed open, read
    // or write of the journal.
    call_kind call = call_kind::write;
    path_buffer words;
};

// Creates the draft, empty but for its header. Failed where its open or a
// write fails.
[[nodiscard]] journal_result journal_begin(journal_file& journal, const board_paths& board);
// Appends an entry to the draft; its index is the count before.
[[nodiscard]] journal_result journal_append(journal_file& journal, const journal_entry& entry);
// Writes entry `index` (0 to count - 1) of the draft over with `entry`.
[[nodiscard]] journal_result journal_rewrite(journal_file& journal, std::int32_t index, const journal_entry& entry);
// Records in entry `index` of the draft the stamp of its new file, taken
// once it was written and closed.
[[nodiscard]] journal_result journal_note_fresh_stamp(journal_file& journal, std::int32_t index,
                                                      const platform::file_stamp& fresh);
// Reads entry `index` (0 to count - 1) back. False when the entry is damaged.
bool journal_read(journal_file& journal, std::int32_t index, journal_entry& entry);

// Why the journal could not be read or opened, in plain words: the failure
// of its stream (or of its open), or, where no call failed, that it does not
// read back as it was written.
void journal_failure_words(const journal_file& journal, path_buffer& words);
// A read of the journal that failed, those words its reason: the caller ends
// the run with "Error reading "<journal>".", as with any failed read.
journal_result journal_read_failure(const journal_file& journal);

// Writes the draft out to stable storage, with its name in the data
// directory; nothing is added to it after this.
[[nodiscard]] journal_result journal_sync(journal_file& journal);
// Renames the synced draft to the journal and syncs the data directory: from
// here on the swap is finished by the next run if this one dies. It stays
// open for reading. From the rename on the files the run made are the
// journal's (keep_files_made); a journal that is deleted again, its name not
// being on disk, gives them back (discard_files_made).
[[nodiscard]] journal_result journal_commit(journal_file& journal, const board_paths& board);
// Closes the journal's stream (a file in use cannot be deleted).
void journal_close(journal_file& journal);
// Deletes the journal and syncs the data directory. False when either fails.
bool journal_remove(const board_paths& board);

// The walks over the entries that the swap, its undoing and the finishing of
// an interrupted swap share, and the undo's swap too. `read(journal, index,
// entry)` reads each entry by the caller's own rule for one that cannot be
// read (it does not return then); `visit(entry, index)` is called with each
// entry read, of every kind or of `kind` only.
template <typename Read, typename Visit>
void visit_entry(journal_file& journal, std::int32_t index, journal_entry& entry, Read& read, Visit& visit,
                 const journal_kind* kind) {
    read(journal, index, entry);
    if (kind == nullptr || entry.kind == *kind) visit(static_cast<const journal_entry&>(entry), index);
}

// Every entry, first to last.
template <typename Read, typename Visit>
void for_each_entry(journal_file& journal, Read&& read, Visit&& visit) {
    journal_entry entry;
    for (std::int32_t i = 0; i < journal.count; ++i) visit_entry(journal, i, entry, read, visit, nullptr);
}

// The entries that are swapped (`kind`: a repair's, or an undo's), first to
// last; the others are read and passed over.
template <typename Read, typename Visit>
void for_each_swap_entry(journal_file& journal, Read&& read, Visit&& visit, journal_kind kind = journal_kind::swap) {
    journal_entry entry;
    for (std::int32_t i = 0; i < journal.count; ++i) visit_entry(journal, i, entry, read, visit, &kind);
}

// The same from entry `last` back to the first.
template <typename Read, typename Visit>
void for_each_swap_entry_back_from(journal_file& journal, std::int32_t last, Read&& read, Visit&& visit,
                                   journal_kind kind = journal_kind::swap) {
    journal_entry entry;
    for (std::int32_t i = last; i >= 0; --i) visit_entry(journal, i, entry, read, visit, &kind);
}

// A draft of the journal that a killed run left: no committed journal needs
// it (the caller has made sure there is none), so it goes.
void remove_stale_draft(const board_paths& board);

// Opens an existing journal for reading and checks its header. False when
// it cannot be opened or read or its header is damaged; `journal.count` is
// then 0.
bool journal_open(journal_file& journal, const char* path);

}  // namespace repair
