#include "repair/findings/findings_list.h"

#include <string>

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/failure_words.h"
#include "repair/io/run_ending.h"
#include "screen/screen.h"

namespace repair {
namespace {

// Pieces in which the scratch file is copied to standard output.
constexpr std::size_t copy_piece_size = 16 * 1024;

// Room for a path as the host names it, which a drive map may make longer
// than any path of the board.
constexpr std::size_t host_path_room = 4096;

// Of the process: the program-end action takes no argument.
findings_list the_list;

void append_number(std::string& text, std::int32_t number) {
    if (number > 0) text += std::to_string(number);
}

// After the screen, standard error is the one place left to say what
// failed, and why, on the line below.
[[noreturn]] void end_list_saying(const char* line) {
    path_buffer words;
    failure_words(platform::last_failure(), words);
    std::string text = std::string(line) + "\n";
    if (words.text[0] != '\0') text += std::string(words.text) + "\n";
    platform::write_standard(platform::standard_error, text.data(), text.size());
    platform::end_program(exit_failed);
}

// The program-end action: the list on standard output, when the check came
// to its end; in any case the scratch file goes.
void write_out_list() {
    platform::stream* spool = the_list.spool;
    if (spool == nullptr) return;
    the_list.spool = nullptr;
    if (!the_list.complete) {
        platform::stream_close(spool);
        return;
    }
    static char piece[copy_piece_size];
    if (platform::stream_seek(spool, 0, platform::seek_start) != 0)
        end_list_saying("Error reading the list's scratch file.");
    for (;;) {
        const std::size_t got = platform::stream_read(piece, 1, sizeof piece, spool);
        if (platform::stream_failed(spool)) end_list_saying("Error reading the list's scratch file.");
        if (got == 0) break;
        if (platform::write_standard(platform::standard_output, piece, got) != 0)
            end_list_saying("Error writing the list to standard output.");
    }
    platform::stream_close(spool);
}

// The host's name for `path`, after the drive map; `path` itself where the
// host cannot name it (a drive with no folder mapped, no room).
std::string_view path_on_this_machine(findings_list& list, std::string_view path) {
    if (path.empty()) return path;
    if (path != list.last_path) {
        const std::string given(path);
        char host[host_path_room];
        list.last_path = given;
        list.last_host_path =
            platform::host_path_text(given.c_str(), host, sizeof host) == 0 ? std::string(host) : given;
    }
    return list.last_host_path;
}

}  // namespace

const char* finding_word(finding_kind kind) {
    switch (kind) {
        case finding_kind::block_outside: return "block-outside";
        case finding_kind::block_shared: return "block-shared";
        case finding_kind::part_record: return "part-record";
        case finding_kind::stray_new: return "stray-new";
        case finding_kind::linked: return "linked";
        case finding_kind::journal: return "journal";
        case finding_kind::record_size: return "record-size";
        case finding_kind::missing: return "missing";
        case finding_kind::dir_shared: return "dir-shared";
    }
    return "";
}

const char findings_list_header[] = "area\tarea_name\tpath\trecord\tfile_name\tfinding\tdetail\n";

void append_escaped(std::string& text, std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') text += "\\\\";
        else if (byte == '\t') text += "\\t";
        else if (byte == '\n') text += "\\n";
        else if (byte == '\r') text += "\\r";
        else if (byte < 32) text += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
        else text += c;
    }
}

std::string findings_list_line(const finding_line& line) {
    std::string text;
    append_number(text, line.area);
    text += '\t';
    if (line.area > 0) append_escaped(text, line.area_name);
    text += '\t';
    append_escaped(text, line.path);
    text += '\t';
    append_number(text, line.record);
    text += '\t';
    if (line.record > 0) append_escaped(text, line.file_name);
    text += '\t';
    text += finding_word(line.kind);
    text += '\t';
    append_escaped(text, line.detail);
    text += '\n';
    return text;
}

findings_list& open_findings_list(list_form form) {
    if (the_list.spool != nullptr) return the_list;
    the_list.spool = platform::open_scratch_file();
    if (the_list.spool == nullptr) {
        path_buffer words;
        failure_words(platform::last_failure(), words);
        screen::show_message("Error opening a scratch file for the list in the folder for temporary files.",
                             screen::message_show, 0);
        screen::show_message(words.text, screen::message_show_and_end, exit_open_failed);
    }
    the_list.form = form;
    the_list.complete = false;
    // JSON Lines has no header: every line is an object.
    if (form == list_form::text)
        platform::stream_write(findings_list_header, 1, sizeof findings_list_header - 1, the_list.spool);
    // Registered after the screen's own action, so that it runs after the
    // final frame.
    platform::at_program_end(write_out_list);
    return the_list;
}

void list_finding(findings_list& list, const finding_line& line) {
    finding_line listed = line;
    listed.path = path_on_this_machine(list, line.path);
    const std::string text =
        list.form == list_form::json_lines ? findings_json_line(listed) : findings_list_line(listed);
    platform::stream_write(text.data(), 1, text.size(), list.spool);
}

void complete_findings_list(findings_list& list) {
    // A seek writes out what the stream still buffers.
    if (platform::stream_seek(list.spool, 0, platform::seek_end) != 0 || platform::stream_failed(list.spool))
        end_before_replacing("Error writing the list's scratch file in the folder for temporary files.");
    list.complete = true;
}

}  // namespace repair
