/*
 * Encodes the swap journal's header and fixed-size entries, moves them through one stream and
 * turns the draft into the committed journal. A writer calls journal_begin, then journal_append,
 * and may go back to an entry by its index; journal_sync has to come before journal_commit, whose
 * rename does not itself put the entries on disk. A reader starts with journal_open and then calls
 * journal_read. Both sides share a journal_file, whose count bounds the indexes they may use.
 */
#include "repair/journal/swap_journal.h"

#include <cstdint>
#include <cstring>

#include "repair/formats/little_endian.h"
#include "repair/io/checked_io.h"
#include "repair/io/failure_words.h"
#include "repair/io/files_made.h"

namespace repair {
namespace {

// The 23 characters and their closing zero fill the array exactly, and journal_open compares all
// 24 bytes.
constexpr char journal_magic[24] = "VELTRASK swap journal\r\n";
constexpr std::uint32_t journal_version = 2;
// Each path field is 128 bytes, so the last ends at 480 + 128 = 608, the entry's size; a change of
// path_size alone stops the build.
constexpr std::size_t path_offsets[4] = {96, 224, 352, 480};
static_assert(path_offsets[3] + path_size == journal_entry_size);

// FNV-1a: enough to tell a damaged entry from a good one.
std::uint32_t checksum(const std::uint8_t* bytes, std::size_t size) {
    // The product wraps at 32 bits, as the hash requires. Another constant or order of steps would
    // make journals already on disk fail their check.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// The entry's four paths in their order in the file.
template <typename Entry>
auto* entry_path(Entry& entry, std::size_t which) {
    // A const entry yields pointers to const for encoding, a mutable one yields places to decode
    // into. The order here must match path_offsets.
    decltype(&entry.live) paths[4] = {&entry.live, &entry.live_on_disk, &entry.backup, &entry.fresh};
    return paths[which];
}

// Entries are addressed by 32-bit stream positions.
constexpr std::int32_t most_entries = static_cast<std::int32_t>((INT32_MAX - journal_header_size) / journal_entry_size);

// The version goes in before the checksum, which covers bytes 0 to 27, the magic and the version.
// The last 32 bytes stay zero and are not covered.
void encode_header(std::uint8_t (&header)[journal_header_size]) {
    std::memset(header, 0, sizeof header);
    std::memcpy(header, journal_magic, sizeof journal_magic);
    put_le32(header + 24, journal_version);
    put_le32(header + 28, checksum(header, 28));
}

void encode_entry(const journal_entry& entry, std::uint8_t (&bytes)[journal_entry_size]) {
    // The unused bytes 1 to 3 and 95 are summed too, and so is the checksum field as zero, so all
    // of them need a known value.
    std::memset(bytes, 0, sizeof bytes);
    bytes[0] = static_cast<std::uint8_t>(entry.kind);
    put_le64(bytes + 8, static_cast<std::uint64_t>(entry.stamp.size));
    put_le64(bytes + 16, static_cast<std::uint64_t>(entry.stamp.modified_ns));
    put_le64(bytes + 24, entry.stamp.device);
    put_le64(bytes + 32, entry.stamp.inode);
    put_le64(bytes + 40, entry.directory.device);
    put_le64(bytes + 48, entry.directory.inode);
    put_le64(bytes + 56, static_cast<std::uint64_t>(entry.fresh_stamp.size));
    put_le64(bytes + 64, static_cast<std::uint64_t>(entry.fresh_stamp.modified_ns));
    put_le64(bytes + 72, entry.fresh_stamp.device);
    put_le64(bytes + 80, entry.fresh_stamp.inode);
    put_le32(bytes + 88, entry.mark.offset);
    bytes[92] = entry.mark.live_byte;
    bytes[93] = entry.mark.backup_byte;
    bytes[94] = entry.mark.differs ? 1 : 0;
    // The whole field is copied, with whatever stands after the path's closing zero, and the
    // checksum covers that as well.
    for (std::size_t i = 0; i < 4; ++i) std::memcpy(bytes + path_offsets[i], entry_path(entry, i)->text, path_size);
    // This must stay the last step: a byte changed after it would make decode_entry refuse the
    // entry.
    put_le32(bytes + 4, checksum(bytes, sizeof bytes));
}

bool decode_entry(const std::uint8_t (&bytes)[journal_entry_size], journal_entry& entry) {
    std::uint8_t copy[journal_entry_size];
    std::memcpy(copy, bytes, sizeof copy);
    // The sum was taken with this field zero, so it is cleared in a copy, and the stored value is
    // still there in bytes to compare with.
    put_le32(copy + 4, 0);
    if (get_le32(bytes + 4) != checksum(copy, sizeof copy)) return false;
    // The test takes the kinds to run without a gap from swap to undo_swap. A new kind placed
    // after undo_swap would be refused here until the upper end is moved.
    if (bytes[0] < static_cast<std::uint8_t>(journal_kind::swap) ||
        bytes[0] > static_cast<std::uint8_t>(journal_kind::undo_swap) || bytes[94] > 1)
        return false;
    // From here on the entry is being overwritten, so a path refused further down leaves it partly
    // filled: after false its contents must not be used.
    entry.kind = static_cast<journal_kind>(bytes[0]);
    entry.stamp.size = static_cast<std::int64_t>(get_le64(bytes + 8));
    entry.stamp.modified_ns = static_cast<std::int64_t>(get_le64(bytes + 16));
    entry.stamp.device = get_le64(bytes + 24);
    entry.stamp.inode = get_le64(bytes + 32);
    // Only the directory's device and inode are stored. The rest is reset, because the walks reuse
    // one entry and would carry over older values.
    entry.directory = {};
    entry.directory.device = get_le64(bytes + 40);
    entry.directory.inode = get_le64(bytes + 48);
    entry.fresh_stamp.size = static_cast<std::int64_t>(get_le64(bytes + 56));
    entry.fresh_stamp.modified_ns = static_cast<std::int64_t>(get_le64(bytes + 64));
    entry.fresh_stamp.device = get_le64(bytes + 72);
    entry.fresh_stamp.inode = get_le64(bytes + 80);
    entry.mark.offset = get_le32(bytes + 88);
    entry.mark.live_byte = bytes[92];
    entry.mark.backup_byte = bytes[93];
    entry.mark.differs = bytes[94] == 1;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t* text = bytes + path_offsets[i];
        // Every path must end inside its field and must not be empty.
        if (text[0] == '\0' || std::memchr(text, '\0', path_size) == nullptr) return false;
        std::memcpy(entry_path(entry, i)->text, text, path_size);
    }
    return true;
}

// Entry 0 starts at 64 and entry 2 at 64 + 2 * 608 = 1280. The result fits 32 bits only for an
// index within most_entries.
std::int32_t entry_offset(std::int32_t index) {
    return static_cast<std::int32_t>(journal_header_size + static_cast<std::size_t>(index) * journal_entry_size);
}

journal_result failed_call(call_kind call, const platform::failure& failure) {
    return {journal_outcome::failed, failure, call, {}};
}

// A step refused with the run's own words, no call having failed.
journal_result refused_write(const char* words) {
    journal_result result = failed_call(call_kind::write, {});
    format_message(result.words, "%s", words);
    return result;
}

// The bytes go out as a single item, so a part-written block does not count as 1 and is a failure.
journal_result write_bytes(journal_file& journal, const void* bytes, std::size_t size) {
    if (platform::stream_write(bytes, size, 1, journal.file) != 1 || platform::stream_failed(journal.file))
        return failed_call(call_kind::write, failure_of(journal.file));
    return {};
}

journal_result write_entry_at(journal_file& journal, std::int32_t index, const journal_entry& entry) {
    std::uint8_t bytes[journal_entry_size];
    encode_entry(entry, bytes);
    const std::int32_t offset = entry_offset(index);
    // Appends in a row find the stream in place already; after a rewrite or a read of an earlier
    // entry it has to be moved. A failed seek is reported as a read, not as a write.
    if (platform::stream_tell(journal.file) != offset &&
        platform::stream_seek(journal.file, offset, platform::seek_start) != 0)
        return failed_call(call_kind::read, platform::last_failure());
    return write_bytes(journal, bytes, sizeof bytes);
}

}  // namespace

journal_result journal_begin(journal_file& journal, const board_paths& board) {
    // journal_sync takes the directory to sync from this path, and journal_commit changes it to
    // the final name.
    journal.path = board.journal_draft;
    const char* path = journal.path.text;
    call_kind call = call_kind::open;
    platform::failure failure;
    // Created (or cut) first, then opened for reading too: the scan reads
    // entries back to find a .DIR that two areas name.
    platform::stream* made = open_or_note(path, "wb", platform::deny_read_write, call, failure);
    if (made == nullptr) return failed_call(call, failure);
    if (platform::stream_close(made) != 0) return failed_call(call_kind::write, platform::last_failure());
    journal.file = open_or_note(path, "r+b", platform::deny_read_write, call, failure);
    if (journal.file == nullptr) return failed_call(call, failure);
    journal.count = 0;
    std::uint8_t header[journal_header_size];
    encode_header(header);
    // The header leaves the stream at byte 64, just where entry 0 goes.
    return write_bytes(journal, header, sizeof header);
}

journal_result journal_append(journal_file& journal, const journal_entry& entry) {
    // The limit is (2147483647 - 64) / 608 = 3532045 entries; a file with that many ends at
    // 2147483424, still a valid 32-bit position.
    if (journal.count >= most_entries) return refused_write("The journal has room for no more files.");
    const journal_result written = write_entry_at(journal, journal.count, entry);
    // Counted only once written: after a failure the index is still free, and readers bounded by
    // count do not see the partial bytes.
    if (written.outcome == journal_outcome::done) ++journal.count;
    return written;
}

journal_result journal_rewrite(journal_file& journal, std::int32_t index, const journal_entry& entry) {
    // An index equal to count is refused too, since writing there would lengthen the file without
    // counting the entry.
    if (index < 0 || index >= journal.count) return refused_write("The journal has no such entry.");
    return write_entry_at(journal, index, entry);
}

void journal_failure_words(const journal_file& journal, path_buffer& words) {
    // A null stream means that the open failed. When journal_open refuses a bad header the stream
    // is still open, so that case gets the sentence about reading back.
    if (journal.file == nullptr || platform::stream_failed(journal.file)) {
        failure_words(journal.file == nullptr ? platform::last_failure() : platform::stream_failure(journal.file),
                      words);
        // Where failure_words gives no text for the failure, the general sentence below stands in.
        if (words.text[0] != '\0') return;
    }
    format_message(words, "%s", "It does not read back as it was written.");
}

journal_result journal_read_failure(const journal_file& journal) {
    // The failure stays empty, because the words already carry the reason.
    journal_result result = failed_call(call_kind::read, {});
    journal_failure_words(journal, result.words);
    return result;
}

// The entry is read back, changed in one field and encoded anew, so that its checksum covers the
// new stamp.
journal_result journal_note_fresh_stamp(journal_file& journal, std::int32_t index, const platform::file_stamp& fresh) {
    journal_entry entry;
    if (!journal_read(journal, index, entry)) return journal_read_failure(journal);
    entry.fresh_stamp = fresh;
    if (const journal_result written = journal_rewrite(journal, index, entry); written.outcome != journal_outcome::done)
        return written;
    // Written out at once, so that a failure shows where it happened.
    if (platform::stream_start_writeback(journal.file) != 0)
        return failed_call(call_kind::write, platform::last_failure());
    return {};
}

// False stands alike for an index out of range, a failed seek or read, and a damaged entry;
// journal_failure_words looks at the stream to tell a failed call from damage.
bool journal_read(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (index < 0 || index >= journal.count) return false;
    const std::int32_t offset = entry_offset(index);
    if (platform::stream_tell(journal.file) != offset && platform::stream_seek(journal.file, offset, 0) != 0)
        return false;
    std::uint8_t bytes[journal_entry_size];
    if (platform::stream_read(bytes, sizeof bytes, 1, journal.file) != 1 || platform::stream_failed(journal.file))
        return false;
    return decode_entry(bytes, entry);
}

journal_result journal_sync(journal_file& journal) {
    // The contents go first, so that the name never reaches the disk through this function ahead
    // of the entries.
    if (platform::stream_sync(journal.file) != 0) return failed_call(call_kind::write, failure_of(journal.file));
    // Its name too: the commit renames it, and relies on every change made
    // in the data directory before it being on disk.
    if (platform::sync_directory_of(journal.path.text) != 0)
        return failed_call(call_kind::write, platform::last_failure());
    return {};
}

journal_result journal_commit(journal_file& journal, const board_paths& board) {
    const path_buffer& final_path = board.journal;
    // Up to this rename a failure leaves only a draft, and the files made still belong to the run.
    if (platform::rename_file(board.journal_draft.text, final_path.text) != 0)
        return failed_call(call_kind::write, platform::last_failure());
    journal.path = final_path;
    // From here on the new files are the journal's: a run that ends leaves
    // them for the swap to be finished.
    keep_files_made();
    // The stream stays open: it follows the file to its new name.
    if (platform::sync_directory_of(final_path.text) == 0) return {};
    // Kept now, because the close and the delete below may replace the last failure with their
    // own.
    const platform::failure failure = platform::last_failure();
    // The run ends before any rename, so its journal must not make the next
    // run finish a swap that this one will say it did not make.
    journal_close(journal);
    // With the journal gone, no later run can use the new files, so they are given back. If it
    // stays, they must stay too, since the next run's swap takes them.
    if (platform::delete_file(final_path.text) == 0) {
        discard_files_made();
        return failed_call(call_kind::write, failure);
    }
    return {journal_outcome::failed_journal_stays, failure, call_kind::write, {}};
}

// The pointer is cleared, so a second close does nothing; path and count are kept.
void journal_close(journal_file& journal) {
    if (journal.file != nullptr) platform::stream_close(journal.file);
    journal.file = nullptr;
}

bool journal_remove(const board_paths& board) {
    const path_buffer& final_path = board.journal;
    // A journal that is already gone counts as deleted: when the delete fails, the access test
    // decides.
    const bool deleted = platform::delete_file(final_path.text) == 0 ||
                         platform::file_access(final_path.text, platform::access_exists) != 0;
    return deleted && platform::sync_directory_of(final_path.text) == 0;
}

void remove_stale_draft(const board_paths& board) {
    const path_buffer& draft = board.journal_draft;
    // One that cannot be deleted (held by another program) stays; the run
    // then fails to open it, and says so.
    if (platform::file_access(draft.text, platform::access_exists) == 0) platform::delete_file(draft.text);
}

bool journal_open(journal_file& journal, const char* path) {
    // Cleared before anything can fail, so that each false return leaves no entries to walk.
    journal.count = 0;
    join_path(journal.path, {path});
    journal.file = platform::open_shared(path, "rb", platform::deny_read_write);
    if (journal.file == nullptr) return false;
    std::uint8_t header[journal_header_size];
    if (platform::stream_read(header, sizeof header, 1, journal.file) != 1 ||
        std::memcmp(header, journal_magic, sizeof journal_magic) != 0 || get_le32(header + 24) != journal_version ||
        get_le32(header + 28) != checksum(header, 28))
        return false;
    // The entries fill the rest of the file; a part-entry means damage.
    if (platform::stream_seek(journal.file, 0, platform::seek_end) != 0) return false;
    const std::int32_t length = platform::stream_tell(journal.file);
    // A bare header is refused as well. A length of 1280 gives (1280 - 64) / 608 = 2 entries,
    // while 1300 leaves 20 bytes over and is refused.
    if (length <= static_cast<std::int32_t>(journal_header_size) ||
        (static_cast<std::size_t>(length) - journal_header_size) % journal_entry_size != 0)
        return false;
    journal.count = static_cast<std::int32_t>((static_cast<std::size_t>(length) - journal_header_size) /
                                              journal_entry_size);
    // Only the header and the length have been checked; each entry's checksum is tested when
    // journal_read reaches it.
    return true;
}

}  // namespace repair
