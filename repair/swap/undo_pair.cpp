/*
 * Works out from a pair's files how far its undo has got, and steps it on or back. undo_steps_made
 * has held_at judge each of the three names and matches the answers to a state, while the two
 * stepping functions run the renames of renames_of from a given count. find_content_mark finds the
 * mark that held_at needs when both files have one size, so it has to be taken before the first
 * rename.
 */
#include "repair/swap/undo_pair.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/file_services.h"
#include "repair/swap/pair_renames.h"

namespace repair {
namespace {

// Which of the pair's two files a name holds.
enum class holds { nothing, repaired, original, either, other };

bool read_byte_at(const char* path, std::uint32_t offset, std::uint8_t& byte) {
    platform::stream* file = platform::open_shared(path, "rb", platform::deny_none);
    if (file == nullptr) return false;
    // An offset at or past the file's end yields no byte, which counts as a failed read.
    const bool read = platform::stream_seek(file, static_cast<std::int32_t>(offset), platform::seek_start) == 0 &&
                      platform::stream_read(&byte, 1, 1, file) == 1 && !platform::stream_failed(file);
    platform::stream_close(file);
    return read;
}

// The entry's stamps date from before the undo, so stamp.size is the repaired file's and
// fresh_stamp.size the original's. With 5000 and 4800 bytes, a file of 4800 is the original and
// one of 4900 is neither.
holds held_at(const path_buffer& path, const journal_entry& entry) {
    if (platform::file_access(path.text, platform::access_exists) != 0) return holds::nothing;
    platform::file_stamp now;
    // A file that is there but cannot be examined must not pass for a free name, so it makes the
    // state unknown.
    if (platform::file_stamp_of(path.text, &now) != 0) return holds::other;
    const std::int64_t repaired_size = entry.stamp.size;
    const std::int64_t original_size = entry.fresh_stamp.size;
    if (repaired_size != original_size) {
        if (now.size == repaired_size) return holds::repaired;
        return now.size == original_size ? holds::original : holds::other;
    }
    if (now.size != repaired_size) return holds::other;
    // Without a differing byte the two files are interchangeable, and is() then accepts this one
    // as repaired or original.
    if (!entry.mark.differs) return holds::either;
    std::uint8_t byte = 0;
    if (!read_byte_at(path.text, entry.mark.offset, byte)) return holds::other;
    if (byte == entry.mark.live_byte) return holds::repaired;
    return byte == entry.mark.backup_byte ? holds::original : holds::other;
}

bool is(holds held, holds wanted) { return held == wanted || held == holds::either; }

// The pair's three steps, each shown as it is made on disk.
std::array<pair_rename, undo_steps> renames_of(const journal_entry& entry) {
    // Each step after the first moves a file to the name that the step before it vacated, so the
    // order cannot change.
    return {{{entry.backup.text, entry.fresh.text},
             {entry.live_on_disk.text, entry.backup.text},
             {entry.fresh.text, entry.live_on_disk.text}}};
}

}  // namespace

int undo_steps_made(const journal_entry& entry) {
    const holds live = held_at(entry.live_on_disk, entry);
    const holds backup = held_at(entry.backup, entry);
    const holds fresh = held_at(entry.fresh, entry);
    // With the new name free, the pair is at its start or its end. Identical files satisfy both
    // tests, so the order decides: 3 is tried first, and such a pair counts as done.
    if (fresh == holds::nothing) {
        if (is(live, holds::original) && is(backup, holds::repaired)) return 3;
        if (is(live, holds::repaired) && is(backup, holds::original)) return 0;
        return undo_state_unknown;
    }
    // An empty name is compared directly, because is() would also let `either` pass for nothing
    // and take an occupied name for a free one.
    if (is(live, holds::repaired) && backup == holds::nothing && is(fresh, holds::original)) return 1;
    if (live == holds::nothing && is(backup, holds::repaired) && is(fresh, holds::original)) return 2;
    return undo_state_unknown;
}

int undo_steps_forward(const journal_entry& entry, int made) {
    const auto renames = renames_of(entry);
    return pair_renames_forward(renames, renames, made);
}

int undo_steps_back(const journal_entry& entry, int made) {
    const auto renames = renames_of(entry);
    return pair_renames_back(renames, renames, made);
}

// A true result with mark.differs false means no difference was found up to the end of the shorter
// file. On false the mark is not to be used, since it may come from a piece whose read failed.
bool find_content_mark(const char* live, const char* backup, content_mark& mark) {
    mark = {};
    platform::stream* files[2] = {platform::open_shared(live, "rb", platform::deny_none),
                                  platform::open_shared(backup, "rb", platform::deny_none)};
    bool read = files[0] != nullptr && files[1] != nullptr;
    std::uint8_t pieces[2][4096];
    for (std::uint32_t offset = 0; read && !mark.differs;) {
        std::size_t got[2] = {};
        for (int i = 0; i < 2; ++i) {
            got[i] = platform::stream_read(pieces[i], 1, sizeof pieces[i], files[i]);
            if (platform::stream_failed(files[i])) read = false;
        }
        const std::size_t common = std::min(got[0], got[1]);
        const auto* first = std::mismatch(pieces[0], pieces[0] + common, pieces[1]).first;
        if (first != pieces[0] + common) {
            const auto at = static_cast<std::size_t>(first - pieces[0]);
            // The mark counts from the file's start: a difference at index 10 of the second piece
            // gives 4096 + 10 = 4106.
            mark = {true, offset + static_cast<std::uint32_t>(at), pieces[0][at], pieces[1][at]};
        }
        // One file ends here: the sizes tell them apart, or they are the same.
        if (got[0] < sizeof pieces[0] || got[1] < sizeof pieces[1]) break;
        offset += static_cast<std::uint32_t>(common);
    }
    for (platform::stream* file : files)
        if (file != nullptr) platform::stream_close(file);
    return read;
}

}  // namespace repair
