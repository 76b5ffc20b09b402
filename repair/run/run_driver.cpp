#include "repair/run/run_driver.h"

#include "platform/file_services.h"
#include "repair/board/board_lock.h"
#include "repair/board/linked_files.h"
#include "repair/board/record_layout_probe.h"
#include "repair/formats/pstring.h"
#include "repair/formats/records.h"
#include "repair/formats/text_buffer.h"
#include "repair/formats/version_table.h"
#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"
#include "repair/state/journal_failure.h"
#include "repair/state/run_state.h"
#include "repair/journal/swap_journal.h"
#include "repair/run/check_run.h"
#include "repair/run/exit_lines.h"
#include "repair/run/space_needed.h"
#include "repair/run/statistics.h"
#include "repair/run/undo_run.h"
#include "repair/scan/area_scan.h"
#include "repair/swap/file_replacement.h"
#include "repair/swap/swap_recovery.h"
#include "screen/screen.h"

namespace repair {
namespace {

constexpr const char notice_line[] = "Copyright (c) 2026 the VELTRASK developers.  MIT licence.";

// Looks for a Renegade file in the current directory, then along PATH, then
// along RENEGADE. Returns false when it is nowhere.
bool locate(const char* name, int access_mode, path_buffer& found) {
    if (platform::file_access(name, access_mode) == 0) {
        join_path(found, {name});
        return true;
    }
    for (const char* variable : {"PATH", "RENEGADE"}) {
        platform::search_path_var(name, variable, found.text, sizeof found.text);
        if (found.text[0] != '\0') return true;
    }
    return false;
}

// The first line of the final screen's record (a scheduled run's log): when
// this run started, in local time, and which program it was; its last line
// gives the exit code for what the run was asked to do.
void note_run_start(const command_line& arguments) {
    char version[version_text_size];
    format_version(version, screen::build_letter());
    screen::head_run_record(version);
    close_record_as(arguments.check ? run_kind::check : arguments.undo ? run_kind::undo : run_kind::repair);
}

// Which list of findings the check writes, if any.
list_form list_form_of(const command_line& arguments) {
    if (!arguments.list) return list_form::none;
    return arguments.json_list ? list_form::json_lines : list_form::text;
}

void show_banner() {
    char version[version_text_size];
    format_version(version, screen::build_letter());
    screen::print_at(1, 1, screen::yellow, "%s \xF9 Morvandel", version);
    screen::print_at(1, 2, screen::white, "%s", notice_line);
}

// Fixes lines_per_desc from RENEGADE.EXE's size, or refuses an unknown version.
void apply_version_gate(run_state& run, bool forced) {
    path_buffer exe;
    if (!locate("RENEGADE.EXE", platform::access_exists, exe)) {
        screen::show_message("Error locating \"RENEGADE.EXE\".", screen::message_show, 0);
        screen::show_message("File not found in current directory OR path.", screen::message_show_and_end,
                             exit_failed, "Searched here, PATH and RENEGADE; set RENEGADE to the folder that holds it.");
    }
    platform::stream* file = open_or_fail(exe.text, "rb", platform::deny_none);
    const std::int32_t size = file_length(file, exe.text);
    const std::uint8_t lines = lines_for_exe_size(size);
    if (lines != 0) {
        run.lines_per_desc = lines;
    } else if (forced) {
        run.version_forced = true;
    } else {
        screen::show_message("Warning: Unrecognized Renegade version!  If this version of Renegade",
                             screen::message_show, 0);
        screen::show_message("is not compatible with the 10-05-94 or 05-11-96 structures, you may lose",
                             screen::message_show, 0);
        screen::show_message("data!  To force VELTRASK to continue anyhow, run it with the parameter //F.",
                             screen::message_show, 0);
        screen::show_message("Aborting...", screen::message_show_and_end, exit_failed);
    }
    close_or_fail(file, exe.text);
}

// Reads the data directory from the first field of RENEGADE.DAT.
void read_data_dir(run_state& run) {
    path_buffer dat;
    if (!locate("RENEGADE.DAT", platform::access_read, dat)) {
        screen::show_message("Error locating \"RENEGADE.DAT\".", screen::message_show, 0);
        screen::show_message("Not found in the current directory, path, or by environment variable.",
                             screen::message_show_and_end, exit_failed);
    }
    platform::stream* file = open_or_fail(dat.text, "rb", platform::deny_none);
    std::uint8_t field[data_dir_width] = {};
    seek_or_fail(file, 0, dat.text);
    // A RENEGADE.DAT shorter than the field leaves the rest zero.
    platform::stream_read(field, 1, sizeof field, file);
    if (platform::stream_failed(file)) fail_reading(dat.text, platform::stream_failure(file));
    close_or_fail(file, dat.text);
    if (field[0] > data_dir_width - 1) {
        screen::show_message("The data directory in RENEGADE.DAT is damaged: its length is over 40.",
                             screen::message_show, 0);
        screen::show_message("Aborting...", screen::message_show_and_end, exit_failed);
    }
    pstring_to_c(field, sizeof field);
    run.board = board_paths_of(reinterpret_cast<const char*>(field));
}

// Opens FBASES.DAT, EXTENDED.DAT and extended.new and counts the areas.
void open_data_files(run_state& run) {
    open_areas_and_descriptions(run, platform::deny_read_write);
    const board_paths& board = run.board;
    if (platform::stream_stamp(run.extended, &run.extended_stamp) != 0) fail_reading(board.extended.text);
    // Without a watch (another host), every new file is synced by itself.
    platform::watch_file_system(board.folder.text, &run.data_watch);
    run.extended_new = open_or_fail(board.extended_new.text, "wb", platform::deny_read_write);
    take_owner_and_mode_or_fail(run.extended_new, board.extended_new.text, run.extended, board.extended.text);
}

// Hands extended.new to the disk (it is synced with the other new files
// just before the swap), takes removed_bytes and closes the data files.
// True when extended.new is not as long as EXTENDED.DAT.
bool close_data_files(run_state& run) {
    const path_buffer& extended_new = run.board.extended_new;
    if (platform::stream_start_writeback(run.extended_new) != 0) fail_writing(extended_new.text);
    platform::file_stamp written;
    platform::stream* const closing = run.extended_new;
    run.extended_new = nullptr;
    close_and_stamp_or_fail(closing, written, extended_new.text);
    // As written: the swap takes it only if it is still so.
    end_run_if_journal_failed(run.journal, journal_note_fresh_stamp(run.journal, 0, written));
    return close_areas_and_descriptions(run, blocks_length(run.next_block, run.lines_per_desc));
}

// The figures and the lines a run shows after them; the run ends with exit
// code 0.
[[noreturn]] void end_with_figures(const run_state& run, int lines) {
    lines += show_record_size(run) + warn_of_overwritten_descriptions(run) + warn_of_block_limit(run);
    screen::quit_at_row(exit_completed, static_cast<std::uint8_t>(12 + lines));
}

// The figures, the record size of a forced run, and the warning when the
// repaired EXTENDED.DAT holds more blocks than Renegade numbers; the run
// ends with exit code 0.
[[noreturn]] void end_repaired_run(const run_state& run) {
    show_statistics(run);
    screen::show_message("", screen::message_clear, 0);
    end_with_figures(run, 0);
}

// The new files hold what the live ones do, byte for byte: a swap would only
// put copies of the live files in the place of the last repair's backups,
// the one way back from it. The files the run made go at the program's end,
// as after a run that ends before its swap; nothing else is touched.
[[noreturn]] void end_unchanged_run(run_state& run) {
    journal_close(run.journal);
    platform::end_file_system_watch(&run.data_watch);
    show_statistics(run);
    screen::show_message("", screen::message_clear, 0);
    screen::show_message("Nothing needed repair: no file was replaced, and the backups were kept.",
                         screen::message_show, 0);
    end_with_figures(run, 1);
}

}  // namespace

void run(const command_line& arguments) {
    note_run_start(arguments);
    screen::screen_start();
    platform::note_interrupts();
    run_state state;
    show_banner();
    apply_version_gate(state, arguments.force);
    read_data_dir(state);
    name_board_in_record(state.board);
    lock_board(state.board, !arguments.check);
    if (arguments.check) run_check(state, list_form_of(arguments));
    if (interrupted_swap_exists(state.board)) {
        close_record_as(run_kind::finishing);
        finish_interrupted_swap(state.board);
    }
    refuse_linked_files(state.board);
    choose_record_layout(state);
    remove_stale_draft(state.board);
    if (arguments.undo) undo_last_repair(state);
    count_repair_space(state.board);
    open_data_files(state);
    const bool records_changed = scan_areas(state);
    const bool length_changed = close_data_files(state);
    if (!records_changed && !length_changed) end_unchanged_run(state);
    replace_files(state);
    end_repaired_run(state);
}

}  // namespace repair
