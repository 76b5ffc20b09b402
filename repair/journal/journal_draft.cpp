#include "repair/journal/journal_draft.h"

#include <strings.h>

#include "platform/file_services.h"
#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"

namespace repair {
namespace {

std::uint64_t name_hash(const platform::file_stamp& directory, const char* path) {
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    mix(directory.device);
    mix(directory.inode);
    for (const char* c = path + path_name_offset(path); *c != '\0'; ++c)
        mix(static_cast<unsigned char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c));
    return hash;
}

bool same_directory_entry(const journal_entry& a, const journal_entry& b) {
    return a.directory.device == b.directory.device && a.directory.inode == b.directory.inode &&
           strcasecmp(a.live.text + path_name_offset(a.live.text), b.live.text + path_name_offset(b.live.text)) == 0;
}

}  // namespace

void begin_journal(run_state& run, const path_buffer& extended_new_path) {
    journal_begin(run.journal, run.data_dir);
    journal_entry entry;
    entry.kind = journal_kind::swap;
    entry.stamp = run.extended_stamp;
    join_path(entry.live, {run.data_dir, "extended.dat"});
    join_path(entry.backup, {run.data_dir, "extended.old"});
    entry.fresh = extended_new_path;
    stamp_directory_of(entry.live, entry.directory);
    disk_spelling_of(entry.live, entry.live_on_disk);
    journal_append(run.journal, entry);
}

void remember_area(journal_draft& draft, journal_file& journal, const journal_entry& entry) {
    const std::uint64_t hash = name_hash(entry.directory, entry.live.text);
    const auto [first, last] = draft.entries_by_name.equal_range(hash);
    // Reading it back writes out what it holds first; a failure there is a
    // failed write.
    if (first != last && platform::stream_start_writeback(journal.file) != 0) fail_writing(journal.path.text);
    for (auto candidate = first; candidate != last; ++candidate) {
        journal_entry known;
        if (!journal_read(journal, candidate->second, known)) fail_reading_journal(journal);
        if (!same_directory_entry(known, entry)) continue;
        // Its .NEW was written again just now: the swap must find it so.
        known.fresh_stamp = entry.fresh_stamp;
        journal_rewrite(journal, candidate->second, known);
        return;
    }
    draft.entries_by_name.emplace(hash, journal.count);
    journal_append(journal, entry);
}

}  // namespace repair
