#include "repair/swap/swap_recovery.h"

#include <cstring>

#include <strings.h>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/run_ending.h"
#include "repair/journal/swap_journal.h"
#include "repair/swap/directory_syncs.h"
#include "repair/swap/swap_rows.h"
#include "repair/swap/swap_states.h"
#include "screen/screen.h"

namespace repair {
namespace {

bool exists(const path_buffer& path) { return platform::file_access(path.text, platform::access_exists) == 0; }

// `path` is `stem` followed by `tail`, the tail compared ignoring case.
bool has_stem_and_tail(const char* path, const char* stem, std::size_t stem_length, const char* tail) {
    return std::strncmp(path, stem, stem_length) == 0 && strcasecmp(path + stem_length, tail) == 0;
}

// An entry names only the three files of one pair, as this program builds
// them: EXTENDED.DAT's in the data directory, or a .DIR with the .OLD and
// .NEW beside it. A journal that says anything else is not acted on, so a
// damaged one can never rename some other file.
bool names_one_pair(const journal_entry& entry, std::int32_t index, const board_paths& board) {
    const char* live = entry.live.text;
    const std::size_t name_offset = path_name_offset(live);
    if (std::strncmp(entry.live_on_disk.text, live, name_offset) != 0 ||
        strcasecmp(entry.live_on_disk.text + name_offset, live + name_offset) != 0)
        return false;
    if (index == 0) {
        const char* data_dir = board.data_dir.text;
        const std::size_t length = std::strlen(data_dir);
        return has_stem_and_tail(live, data_dir, length, "extended.dat") &&
               has_stem_and_tail(entry.backup.text, data_dir, length, "extended.old") &&
               has_stem_and_tail(entry.fresh.text, data_dir, length, "extended.new");
    }
    const std::size_t length = std::strlen(live);
    // An area's dir_name may be empty: the scan then swaps ".DIR" itself.
    if (length < name_offset + 4) return false;
    const std::size_t stem = length - 4;
    return has_stem_and_tail(live, live, stem, ".DIR") && has_stem_and_tail(entry.backup.text, live, stem, ".OLD") &&
           has_stem_and_tail(entry.fresh.text, live, stem, ".NEW");
}

constexpr const char journal_stays[] = "The swap journal stays; the next run tries again.  Aborting...";

constexpr const char journal_damaged[] = "The swap journal \"%s\" is damaged.";

// `format` holds one %s, for the journal's path.
[[noreturn]] void refuse_journal(const journal_file& journal, const char* format) {
    end_run_saying(format, journal.path.text, "No file has been touched.  Aborting...");
}

// Before anything is touched, an entry that cannot be read refuses the journal.
void read_entry_or_refuse(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (!journal_read(journal, index, entry)) refuse_journal(journal, journal_damaged);
}

// Every entry readable, naming one pair in a known state; nothing is touched.
void check_journal(journal_file& journal, const board_paths& board) {
    for_each_entry(journal, read_entry_or_refuse, [&journal, &board](const journal_entry& entry, std::int32_t i) {
        if (entry.kind == journal_kind::check_only) return;
        if (!names_one_pair(entry, i, board)) refuse_journal(journal, journal_damaged);
        if (swap_steps_made(entry) != swap_state_unknown) return;
        path_buffer reason;
        format_message(reason, "Cannot finish the swap of \"%s\": its files are not as a swap leaves them.",
                       entry.live.text);
        screen::show_message(reason.text, screen::message_show, 0);
        refuse_journal(journal, "The swap journal \"%s\" was left as it is.");
    });
}

[[noreturn]] void fail_rename(const char* live) {
    end_run_saying("Unable to rename \"%s\" while finishing the swap.", live, journal_stays);
}

// Every entry was read once already; renames may have been made since, so
// the journal stays for the next run to try again.
void read_entry_or_stop(journal_file& journal, std::int32_t index, journal_entry& entry) {
    if (journal_read(journal, index, entry)) return;
    path_buffer words;
    journal_failure_words(journal, words);
    end_run_saying("Error reading the swap journal \"%s\".", journal.path.text, journal_stays, words.text);
}

// A pair of either kind goes forward from the steps it made.
void finish_pair(const journal_entry& entry) {
    const int made = swap_steps_made(entry);
    if (made == swap_state_unknown || swap_steps_forward(entry, made) != swap_steps(entry.kind))
        fail_rename(entry.live.text);
}

// Every pair goes forward, and then every pair's directory is synced: the
// interrupted run's renames as well as this run's, since a pair found done
// may have been renamed by a run that died before its syncs.
void finish_pairs(journal_file& journal) {
    directory_syncs syncs;
    for_each_entry(journal, read_entry_or_stop, [&syncs](const journal_entry& entry, std::int32_t) {
        if (entry.kind == journal_kind::check_only) return;
        finish_pair(entry);
        note_directory_change(syncs, entry);
    });
    if (path_buffer failed; !sync_changed_directories(syncs, failed)) fail_rename(failed.text);
}

}  // namespace

bool interrupted_swap_exists(const board_paths& board) {
    return exists(board.journal);
}

void finish_interrupted_swap(const board_paths& board) {
    const path_buffer& final_path = board.journal;
    screen::show_message("Finishing the file swap of an interrupted run...", screen::message_show, 0);
    show_swap_rows();
    platform::hold_interrupts();

    journal_file journal;
    if (!journal_open(journal, final_path.text)) refuse_journal(journal, "The swap journal \"%s\" cannot be read.");
    check_journal(journal, board);
    journal_entry first;
    read_entry_or_stop(journal, 0, first);
    const bool undo = first.kind == journal_kind::undo_swap;
    finish_pairs(journal);
    journal_close(journal);
    if (!journal_remove(board)) {
        screen::show_message("The swap was finished, but its journal could not be deleted.",
                             screen::message_show_and_end, exit_failed);
    }
    if (undo) {
        screen::show_message("An interrupted undo was completed: the board is as before the last repair.",
                             screen::message_show, 0);
        screen::show_message("The repaired files are its backups now.", screen::message_show, 0);
        screen::quit_at_row(exit_completed, 14);
    }
    screen::show_message("An interrupted replacement was completed; its backups were kept.", screen::message_show,
                         0);
    screen::show_message("The interrupted repair has been completed: no other run is needed.", screen::message_show, 0);
    screen::quit_at_row(exit_completed, 14);
}

}  // namespace repair
