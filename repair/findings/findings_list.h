// The check's list of findings (veltrask --check --list): one line for each
// finding, tab-separated, after one header line; or with --list=json one
// JSON object a line (JSON Lines), with no header. While the check runs, the
// lines go to a scratch file outside the board, so that the list costs no
// memory however many records it names; once the check has shown its
// verdict, the program's end writes them to standard output, after the
// screen's final frame (or its plain-text record on standard error), so the
// list never mixes with the screen, whether it goes to the terminal, a file
// or a pipe.
//
// The fields: the area's number in FBASES.DAT (from 1), its name, the path
// (of the .DIR, or of the file that the finding is about) as this machine
// names it, the record's number in its .DIR (from 1), the record's file
// name, the finding and a detail. A finding that concerns no area or no
// record leaves those fields empty.
//
// In the text list names and paths are their bytes as in the files (the
// path as the host gives it), except that a backslash is written \\, a tab
// \t, a line feed \n, a carriage return \r and every other byte below 32
// \xHH (two upper-case hex digits).
//
// In the JSON form the numbers are numbers, an empty field is null, and
// names are UTF-8 from code page 437. The path is its UTF-8 where the host's
// bytes are valid UTF-8; where they are not, it is read as code page 437,
// and a "path_bytes" key beside it holds the bytes in hex, so that a script
// can still open the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
struct stream;
}

namespace repair {

// The finding field's words.
enum class finding_kind {
    block_outside,  // "block-outside": the record's block lies outside EXTENDED.DAT; detail: the index
    block_shared,   // "block-shared": an earlier record points to the block; detail: "area A record R"
    part_record,    // "part-record": the .DIR ends in part of a record; detail: its bytes
    stray_new,      // "stray-new": a .NEW beside the .DIR
    linked,         // "linked": detail "symbolic", or "hard, N names"
    journal,        // "journal": the swap journal of an interrupted run
    record_size,    // "record-size": how the .DIR reads (a forced check's every .DIR, else one of 148
                    // bytes where the version has 146); detail 146, 148 or "none"
    missing,        // "missing": the area's .DIR is not there
    dir_shared,     // "dir-shared": an earlier area names the same .DIR; detail: "area N"
};

struct finding_line {
    std::int32_t area = 0;  // from 1; 0: no area, its number and name left empty
    std::string_view area_name;
    std::string_view path;
    std::int32_t record = 0;  // from 1; 0: no record, its number and file name left empty
    std::string_view file_name;
    finding_kind kind = finding_kind::block_outside;
    std::string_view detail;  // written escaped, as names are
};

// The finding field's word ("block-outside").
const char* finding_word(finding_kind kind);

// The header line, with its line end.
extern const char findings_list_header[];

// Appends `bytes` to `text`, escaped as the list writes names and paths.
void append_escaped(std::string& text, std::string_view bytes);

// The whole line, with its line end.
std::string findings_list_line(const finding_line& line);

// The finding as one JSON object (RFC 8259) and a line end: the seven keys
// in the text list's order, and "path_bytes" after "path" where the path is
// not valid UTF-8.
std::string findings_json_line(const finding_line& line);

// Which list a listing check writes.
enum class list_form {
    none,
    text,        // --list
    json_lines,  // --list=json
};

struct findings_list {
    platform::stream* spool = nullptr;  // the scratch file; the lines so far
    list_form form = list_form::text;
    bool complete = false;  // the check has come to its end: the list is written
    // The last path given and the host's name for it: a .DIR's findings
    // come one after another, and the host's name is looked up once.
    std::string last_path, last_host_path;
};

// Makes the list of this process: the scratch file with the header of the
// text list, and the program-end action that writes it out once complete.
// A scratch file that cannot be made ends the run with exit code 5, as a
// file that would not open.
findings_list& open_findings_list(list_form form);

// Adds the line, with the path as this machine names it after the drive
// map, made absolute (platform::host_path_text); as given where the host
// cannot name it. A failed write is kept by the scratch file's stream and
// found by complete_findings_list.
void list_finding(findings_list& list, const finding_line& line);

// The check is at its end (its verdict, or the refusal of a mixed board):
// the list is written at the program's end. A line that failed to reach the
// scratch file ends the run with 255 now, while the screen can say so.
void complete_findings_list(findings_list& list);

}  // namespace repair
