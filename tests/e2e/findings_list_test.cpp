// The check's list of findings, in both builds: on a board with each kind of
// finding, names holding tabs, line ends, control bytes, backslashes, quotes
// and code page 437 bytes, and DOS paths on a mapped drive, every line is
// compared field by field with a list made here from the board's bytes and
// the paths of its files on this machine; a shared block names its first holder at the
// board's start and after an empty .DIR; a board of two record layouts lists
// every .DIR of each kind; every missing .DIR is listed, and the repair
// stops at the first; the list follows the screen on a terminal, never
// mixed with it; a list that cannot be written ends the run with 255; and
// --list without --check is refused with the usage text, touching nothing;
// the JSON Lines form alike. The README's Python recipe and the JSON Lines
// read back every field as the board holds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/lock_holder.h"
#include "tests/e2e/repair_checks.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using sample::bytes;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::int64_t unknown_exe_size = 96544;
const std::vector<std::string> field_names = {"area", "area_name", "path", "record", "file_name", "finding", "detail"};

// Names and paths as the list writes them.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (byte < 32) out += "\\x" + std::string{"0123456789ABCDEF"[byte >> 4], "0123456789ABCDEF"[byte & 15]};
        else out += c;
    }
    return out;
}

using list_row = std::vector<std::string>;  // the seven fields

std::vector<list_row> parse_list(const std::string& text) {
    std::vector<list_row> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        list_row row;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            row.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        rows.push_back(row);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return rows;
}

void expect_rows(const std::vector<list_row>& got, const std::vector<list_row>& wanted) {
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), field_names);
    for (std::size_t i = 0; i + 1 < got.size() || i < wanted.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 2));
        ASSERT_LT(i + 1, got.size()) << "missing: " << ::testing::PrintToString(wanted[i]);
        ASSERT_LT(i, wanted.size()) << "not wanted: " << ::testing::PrintToString(got[i + 1]);
        ASSERT_EQ(got[i + 1].size(), field_names.size()) << ::testing::PrintToString(got[i + 1]);
        for (std::size_t f = 0; f < field_names.size(); ++f)
            EXPECT_EQ(got[i + 1][f], wanted[i][f]) << field_names[f];
    }
}

std::string counted(const std::uint8_t* field, std::size_t width) {
    return std::string(reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], width - 1));
}

void set_counted(std::uint8_t* field, std::size_t width, const std::string& text) {
    ASSERT_LT(text.size(), width);
    field[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}

// The rows as the text list writes them.
std::vector<list_row> escaped(std::vector<list_row> rows) {
    for (list_row& row : rows)
        for (std::string& field : row) field = escaped(field);
    return rows;
}

// A file of the tree as this machine names it: the path a run opens after
// the drive map, which the list gives.
std::string host_path(const sample::sample_bbs& bbs, const std::string& relative) {
    return bbs.path_of(relative).string();
}

std::string area_file(const sample::sample_area& area, const char* extension) {
    return area.folder + "/" + area.dir_name + extension;
}

// Each area's fields of a line, as the board holds them: its number, name
// and the .DIR's path.
struct area_fields {
    std::string number, name, dir_path;
};

area_fields fields_of(const sample::sample_bbs& bbs, std::size_t index) {
    const bytes& fbases = bbs.bytes_of(bbs.fbases_file);
    const std::uint8_t* record = fbases.data() + index * sample::area_record_size;
    return {std::to_string(index + 1), counted(record + sample::area_name_offset, sample::area_name_width),
            host_path(bbs, area_file(bbs.areas[index], ".DIR"))};
}

// The record size a forced check reads each .DIR as: every non-empty .DIR
// but `short_area` holds whole 148-byte records with the long date.
std::vector<list_row> record_size_rows(const sample::sample_bbs& bbs, std::size_t short_area) {
    std::vector<list_row> rows;
    for (std::size_t a = 0; a < bbs.areas.size(); ++a) {
        const area_fields area = fields_of(bbs, a);
        const bool empty = bbs.bytes_of(bbs.areas[a].dir_file).empty();
        rows.push_back({area.number, area.name, area.dir_path, "", "", "record-size",
                        empty ? "none" : a == short_area ? "146" : "148"});
    }
    return rows;
}

// What the scan finds, area by area: a .NEW beside the .DIR, then each
// record whose block lies outside EXTENDED.DAT or was named by an earlier
// record, then a part-record at the end.
std::vector<list_row> scan_rows(const sample::sample_bbs& bbs, const std::vector<std::size_t>& stray_new_areas) {
    const auto& layout = sample::layout_148;
    const std::int64_t block = static_cast<std::int64_t>(sample::block_size(bbs.lines_per_desc));
    const auto extended_length = static_cast<std::int64_t>(bbs.bytes_of(bbs.extended_file).size());
    std::map<std::int32_t, std::string> first_holder;
    std::vector<list_row> rows;
    for (std::size_t a = 0; a < bbs.areas.size(); ++a) {
        const area_fields area = fields_of(bbs, a);
        if (std::find(stray_new_areas.begin(), stray_new_areas.end(), a) != stray_new_areas.end())
            rows.push_back({area.number, area.name, host_path(bbs, area_file(bbs.areas[a], ".NEW")), "", "",
                            "stray-new", ""});
        const bytes& dir = bbs.bytes_of(bbs.areas[a].dir_file);
        const std::size_t records = dir.size() / layout.record_size;
        for (std::size_t r = 0; r < records; ++r) {
            const std::uint8_t* record = dir.data() + r * layout.record_size;
            const std::int32_t index = sample::read_le32(record + layout.desc_index_offset);
            const std::string number = std::to_string(r + 1);
            const std::string name = counted(record, sample::file_name_width);
            if (index == sample::no_description) continue;
            if (index < 0 || std::int64_t{index} * block >= extended_length) {
                rows.push_back({area.number, area.name, area.dir_path, number, name, "block-outside",
                                std::to_string(index)});
            } else if (const auto earlier = first_holder.find(index); earlier != first_holder.end()) {
                rows.push_back({area.number, area.name, area.dir_path, number, name, "block-shared", earlier->second});
            } else {
                first_holder[index] = "area " + area.number + " record " + number;
            }
        }
        if (const std::size_t rest = dir.size() % layout.record_size; rest > 0)
            rows.push_back({area.number, area.name, area.dir_path, "", "", "part-record", std::to_string(rest)});
    }
    return rows;
}

// The first non-empty area from `from` on that lies in the data directory.
std::size_t filled_area(const sample::sample_bbs& bbs, std::size_t from) {
    while (bbs.bytes_of(bbs.areas.at(from).dir_file).empty() || bbs.areas.at(from).own_dir) ++from;
    return from;
}

// A board of 148-byte records (a forced check reads their size) with every
// kind of finding, and names that the list must escape or that hold code
// page 437 bytes. Its paths are DOS paths on drive C:, which
// VELTRASK_DRIVE_C maps to the tree's root (run_listing).
struct findings_board {
    sample::sample_bbs bbs;
    std::size_t named_area = 0;    // its name and its first record's file name hold tabs and control bytes
    std::size_t renamed_area = 0;  // its .DIR's name holds a tab, an escape byte and 0x9A (not UTF-8)
    std::size_t symbolic_area = 0;
    std::size_t hard_area = 0;
};

findings_board make_findings_board(const fs::path& root) {
    sample::sample_options options;
    options.areas = 7;
    options.files = 140;
    options.own_dir_areas = 2;
    options.empty_areas = 1;
    options.orphans = 12;
    options.bad_index_records = 3;
    options.partial_record_areas = 1;
    options.seed = 2020;
    options.layout = sample::layout_148;
    options.exe_size = unknown_exe_size;
    options.data_folder = "RG/DATA";
    options.area_folder = "RG/AREAS";
    options.data_dir_string = "C:\\RG\\DATA\\";
    options.area_dir_prefix = "C:\\RG\\AREAS\\";
    findings_board board{make_sample(root, options)};
    sample::sample_bbs& bbs = board.bbs;
    board.named_area = filled_area(bbs, 0);
    board.renamed_area = filled_area(bbs, board.named_area + 1);
    board.symbolic_area = filled_area(bbs, board.renamed_area + 1);
    board.hard_area = filled_area(bbs, board.symbolic_area + 1);
    const std::size_t size = sample::layout_148.record_size;
    const std::size_t index_at = sample::layout_148.desc_index_offset;

    bytes fbases = bbs.bytes_of(bbs.fbases_file);
    std::uint8_t* named = fbases.data() + board.named_area * sample::area_record_size;
    set_counted(named + sample::area_name_offset, sample::area_name_width, "Up\tloads\x01\r\n\\new\x1f");
    bytes dir = bbs.bytes_of(bbs.areas[board.named_area].dir_file);
    set_counted(dir.data(), sample::file_name_width, "TAB\tCR\rLF\n\x02\\X.ZIP");
    sample::write_le32(dir.data() + index_at, 0x7FFFFFF0);  // outside EXTENDED.DAT, so that the name is listed
    // Its second record shares the block of the last record of a later area.
    const bytes& later = bbs.bytes_of(bbs.areas[board.hard_area].dir_file);
    const std::size_t last = (later.size() / size - 1) * size;
    std::memcpy(dir.data() + size + index_at, later.data() + last + index_at, 4);
    // Its third, also listed, has quotes in its name.
    set_counted(dir.data() + 2 * size, sample::file_name_width, "\"Q\".ZIP");
    sample::write_le32(dir.data() + 2 * size + index_at, 0x7FFFFFF1);
    put_file(bbs, bbs.areas[board.named_area].dir_file, dir);

    sample::sample_area& renamed = bbs.areas[board.renamed_area];
    const std::string new_name("T\tAB\x1b\x9a", 6);
    std::uint8_t* renamed_record = fbases.data() + board.renamed_area * sample::area_record_size;
    set_counted(renamed_record + sample::dir_name_offset, sample::dir_name_width, new_name);
    set_counted(renamed_record + sample::area_name_offset, sample::area_name_width, "\x9a" "ber \xe1\xb0\xdb\x7f\xff");
    put_file(bbs, bbs.fbases_file, fbases);
    bytes renamed_dir = bbs.bytes_of(renamed.dir_file);
    // Its first record, listed as outside EXTENDED.DAT, is named in code page 437.
    set_counted(renamed_dir.data(), sample::file_name_width, "\x80\x9a\xe1\xfd\xff.ZIP");
    sample::write_le32(renamed_dir.data() + index_at, -7);
    fs::remove(bbs.path_of(renamed.dir_file));
    bbs.files.erase(renamed.dir_file);
    renamed.dir_name = new_name;
    renamed.dir_file = area_file(renamed, ".DIR");
    renamed.old_file = area_file(renamed, ".OLD");
    put_file(bbs, renamed.dir_file, renamed_dir);

    const sample::sample_area& symbolic = bbs.areas[board.symbolic_area];
    fs::create_directories(bbs.path_of("ELSEWHERE"));
    fs::rename(bbs.path_of(symbolic.dir_file), bbs.path_of("ELSEWHERE/TARGET.BIN"));
    fs::create_symlink(bbs.path_of("ELSEWHERE/TARGET.BIN"), bbs.path_of(symbolic.dir_file));
    bbs.files["ELSEWHERE/TARGET.BIN"] = bbs.bytes_of(symbolic.dir_file);
    fs::create_hard_link(bbs.path_of(bbs.areas[board.hard_area].dir_file), bbs.path_of("SPARE.LNK"));
    bbs.files["SPARE.LNK"] = bbs.bytes_of(bbs.areas[board.hard_area].dir_file);

    put_file(bbs, area_file(renamed, ".NEW"), bytes(30, 0x4E));
    put_file(bbs, bbs.data_folder + "/veltrask.jnl", bytes(64, 0x4A));
    return board;
}

// The board's drive C: is the tree's root.
veltrask_request listing_request(const sample::sample_bbs& bbs, std::vector<std::string> arguments) {
    return run_in(bbs.root)
        .path(repair_host_path)
        .environment("VELTRASK_DRIVE_C=" + bbs.root.string())
        .arguments(std::move(arguments));
}

pty_result run_listing(const veltrask_build& build, const sample::sample_bbs& bbs, std::vector<std::string> arguments,
                       const fs::path& out) {
    return run_veltrask(build, listing_request(bbs, std::move(arguments)).stdout_to(out));
}

std::string text_of(const fs::path& file) {
    const bytes content = read_bytes(file);
    return std::string(content.begin(), content.end());
}

// Every line of the findings board's list, as the board holds its names and
// as this machine names its files.
std::vector<list_row> findings_board_rows(const findings_board& board) {
    const sample::sample_bbs& bbs = board.bbs;
    std::vector<list_row> wanted = record_size_rows(bbs, bbs.areas.size());
    wanted.push_back({"", "", host_path(bbs, bbs.data_folder + "/veltrask.jnl"), "", "", "journal", ""});
    for (const list_row& row : scan_rows(bbs, {board.renamed_area})) wanted.push_back(row);
    const area_fields symbolic = fields_of(bbs, board.symbolic_area);
    const area_fields hard = fields_of(bbs, board.hard_area);
    wanted.push_back({symbolic.number, symbolic.name, symbolic.dir_path, "", "", "linked", "symbolic"});
    wanted.push_back({hard.number, hard.name, hard.dir_path, "", "", "linked", "hard, 2 names"});
    return wanted;
}

class findings_list_run : public ::testing::TestWithParam<veltrask_build> {
protected:
    temp_dir temp;
};

TEST_P(findings_list_run, names_every_finding_by_area_dir_record_and_file_field_by_field) {
    const findings_board board = make_findings_board(temp.path() / "bbs");
    const sample::sample_bbs& bbs = board.bbs;
    const fs::path out = temp.path() / "findings.txt";

    const pty_result result = run_listing(GetParam(), bbs, {"--list", "--check", "//F"}, out);

    const auto screen = screen_after(result);
    EXPECT_TRUE(result.exited && result.exit_code == 1) << result.describe() << "\n" << screen_dump(*screen);
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    const std::vector<list_row> wanted = findings_board_rows(board);
    // The fixture holds what the test means it to.
    for (const char* kind : {"block-outside", "block-shared", "part-record"})
        EXPECT_TRUE(std::any_of(wanted.begin(), wanted.end(), [&](const list_row& row) { return row[5] == kind; }))
            << kind;
    EXPECT_EQ(escaped(fields_of(bbs, board.named_area).name), "Up\\tloads\\x01\\r\\n\\\\new\\x1F");
    const std::string listed = text_of(out);
    EXPECT_THAT(listed, HasSubstr("\tTAB\\tCR\\rLF\\n\\x02\\\\X.ZIP\t"));
    EXPECT_THAT(listed, HasSubstr("\t\"Q\".ZIP\t"));
    // The path after the drive map, its bytes as the folder holds them.
    EXPECT_THAT(listed, HasSubstr("\t" + bbs.root.string() + "/RG/DATA/T\\tAB\\x1B\x9a.DIR\t"));

    expect_rows(parse_list(listed), escaped(wanted));
    // The screen went to the terminal only.
    EXPECT_THAT(result.terminal, Not(HasSubstr("record-size")));
}

// Debian's python3, which scripts/ensure-packages installs for the tests.
constexpr char python3[] = "/usr/bin/python3";

// Reads both lists of the findings board back with python3: the text list
// through the README's recipe (doc/read_findings.py) and its pandas lines
// (as "pandas" lines, like the recipe's "text" ones), the JSON Lines with
// the json module. A line for each finding, its fields' bytes in hex:
// "text" and the seven fields as the recipe gives them, encoded back to
// code page 437; "json", the object's keys in order, and the seven fields
// (null as empty, names encoded back to code page 437, the path's UTF-8 or
// else its path_bytes). A field that breaks a rule of the JSON form fails
// the script.
constexpr char read_back_script[] = R"py(
import json
import sys

sys.path.insert(0, sys.argv[1])
from read_findings import read_findings

FIELDS = ('area', 'area_name', 'path', 'record', 'file_name', 'finding', 'detail')


def json_field(finding, key):
    value = finding[key]
    assert value != '', key + ': an empty field is null'
    if value is None:
        return ''
    if key in ('area', 'record'):
        assert type(value) is int, key + ': a number'
        return str(value).encode().hex()
    if key == 'path' and 'path_bytes' in finding:
        assert value.encode('cp437').hex() == finding['path_bytes'], 'path: code page 437 of its bytes'
        return finding['path_bytes']
    return value.encode('utf-8' if key == 'path' else 'cp437').hex()


for finding in read_findings(sys.argv[2]):
    print('text', *(finding[key].encode('cp437').hex() for key in FIELDS), sep='\t')
# The README's pandas lines, run where the text list is findings.txt.
import os
os.chdir(os.path.dirname(sys.argv[2]))
scope = {}
exec(sys.argv[4], scope)
for row in scope['findings'].itertuples(index=False):
    print('pandas', *(value.encode('cp437').hex() for value in row), sep='\t')
with open(sys.argv[3], encoding='utf-8') as listed:
    for line in listed:
        finding = json.loads(line)
        print('json', ','.join(finding), *(json_field(finding, key) for key in FIELDS), sep='\t')
)py";

pty_result run_python(const std::vector<std::string>& arguments) {
    pty_options options;
    options.program = python3;
    options.arguments = {"-B", "-c", read_back_script};  // -B: no bytecode left beside the recipe
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = base_environment();
    options.stdout_route = output_route::pipe;
    options.stderr_route = output_route::pipe;
    return pty_run(options);
}

std::string unhexed(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The README's Python recipe, which it quotes as doc/read_findings.py
// stands, reads every field of the text list back as the board holds it,
// byte for byte: quotes, tabs, line ends, backslashes and code page 437
// bytes. The JSON Lines form gives the same findings, with the seven keys in
// order, and path_bytes beside each path that is not UTF-8 (a .DIR named
// with 0x9A).
TEST_P(findings_list_run, the_readmes_python_recipe_and_the_json_lines_read_back_every_field_as_the_board_holds_it) {
    const fs::path source = VELTRASK_SOURCE_DIR;
    const std::string recipe = text_of(source / "doc/read_findings.py");
    ASSERT_FALSE(recipe.empty());
    EXPECT_THAT(text_of(source / "README.md"), HasSubstr("```python\n" + recipe + "```\n"));
    const findings_board board = make_findings_board(temp.path() / "bbs");
    const fs::path text_list = temp.path() / "findings.txt";
    const fs::path json_list = temp.path() / "findings.jsonl";
    const pty_result text_run = run_listing(GetParam(), board.bbs, {"--check", "--list", "//F"}, text_list);
    const pty_result json_run = run_listing(GetParam(), board.bbs, {"--check", "--List=JSON", "//F"}, json_list);
    ASSERT_TRUE(text_run.exited && text_run.exit_code == 1) << text_run.describe();
    ASSERT_TRUE(json_run.exited && json_run.exit_code == 1) << json_run.describe();

    // The README's pandas lines, as it quotes them.
    const std::string readme = text_of(source / "README.md");
    const std::string pandas_start = "With pandas, the same `unescape`:\n\n```python\n";
    const std::size_t pandas_at = readme.find(pandas_start);
    ASSERT_NE(pandas_at, std::string::npos);
    const std::size_t pandas_from = pandas_at + pandas_start.size();
    const std::string pandas = readme.substr(pandas_from, readme.find("```", pandas_from) - pandas_from);
    ASSERT_EQ(text_list.filename(), "findings.txt");

    const pty_result read =
        run_python({(source / "doc").string(), text_list.string(), json_list.string(), pandas});

    ASSERT_TRUE(read.exited && read.exit_code == 0) << read.describe() << "\n" << read.stderr_bytes;
    std::vector<list_row> text_rows = {field_names}, json_rows = {field_names}, pandas_rows = {field_names};
    std::size_t with_path_bytes = 0;
    for (const list_row& printed : parse_list(read.stdout_bytes)) {
        ASSERT_GE(printed.size(), 2u);
        const bool json = printed[0] == "json";
        list_row row;
        for (std::size_t f = json ? 2 : 1; f < printed.size(); ++f) row.push_back(unhexed(printed[f]));
        if (json) {
            // This board's only paths with bytes of 0x80 and above hold 0x9A, which is not UTF-8.
            const bool utf8 = std::none_of(row[2].begin(), row[2].end(), [](char c) { return c & 0x80; });
            with_path_bytes += utf8 ? 0 : 1;
            EXPECT_EQ(printed[1], utf8 ? "area,area_name,path,record,file_name,finding,detail"
                                       : "area,area_name,path,path_bytes,record,file_name,finding,detail")
                << row[2];
        }
        (json ? json_rows : printed[0] == "pandas" ? pandas_rows : text_rows).push_back(row);
    }
    const std::vector<list_row> wanted = findings_board_rows(board);
    {
        SCOPED_TRACE("the text list through the recipe");
        expect_rows(text_rows, wanted);
    }
    {
        SCOPED_TRACE("the text list through pandas");
        expect_rows(pandas_rows, wanted);
    }
    {
        SCOPED_TRACE("the JSON Lines");
        expect_rows(json_rows, wanted);
    }
    EXPECT_GT(with_path_bytes, 0u);
}

// A record of a hand-made .DIR: its file name and the block it points to.
struct made_record {
    std::string file_name;
    std::int32_t block;
};

// A small board whose .DIRs hold just `areas`' records (none: an empty
// .DIR), each a copy of one generated record with its name and block set.
sample::sample_bbs make_blocks_board(const fs::path& root, const std::vector<std::vector<made_record>>& areas) {
    sample::sample_options options;
    options.areas = static_cast<int>(areas.size());
    options.files = 2 * options.areas;
    options.own_dir_areas = 0;
    options.empty_areas = 0;
    options.orphans = 6;
    options.seed = 31;
    sample::sample_bbs bbs = make_sample(root, options);
    const sample::record_layout& layout = bbs.layout;
    const bytes& first_dir = bbs.bytes_of(bbs.areas[0].dir_file);
    const bytes model(first_dir.begin(), first_dir.begin() + static_cast<std::ptrdiff_t>(layout.record_size));
    for (std::size_t a = 0; a < areas.size(); ++a) {
        bytes dir;
        for (const made_record& made : areas[a]) {
            bytes record = model;
            set_counted(record.data(), sample::file_name_width, made.file_name);
            sample::write_le32(record.data() + layout.desc_index_offset, made.block);
            dir.insert(dir.end(), record.begin(), record.end());
        }
        put_file(bbs, bbs.areas[a].dir_file, dir);
    }
    return bbs;
}

// The first holder of a shared block at the start of the board and at the
// start of an area after an empty .DIR: each sharing record is listed with
// its area, record and file name, and the holder by its own area and record.
TEST_P(findings_list_run, a_shared_block_names_its_first_holder_after_an_empty_dir_and_at_the_boards_start) {
    struct holder_case {
        const char* folder;
        std::vector<std::vector<made_record>> areas;
        std::vector<list_row> shared;  // area, record, file name and holder of each block-shared line
    };
    const holder_case cases[] = {
        {"a",
         {{{"ALONE.ZIP", 0}}, {}, {{"HOLDER.ZIP", 1}, {"SHARER.ZIP", 1}}},
         {{"3", "2", "SHARER.ZIP", "area 3 record 1"}}},
        {"b",
         {{{"FIRST.ZIP", 0}, {"LAST.ZIP", 1}}, {{"AGAIN.ZIP", 1}, {"ALSO.ZIP", 0}}, {{"OTHER.ZIP", 2}}},
         {{"2", "1", "AGAIN.ZIP", "area 1 record 2"}, {"2", "2", "ALSO.ZIP", "area 1 record 1"}}},
    };
    for (const holder_case& c : cases) {
        SCOPED_TRACE(c.folder);
        const sample::sample_bbs bbs = make_blocks_board(temp.path() / c.folder, c.areas);
        // Every block named lies inside EXTENDED.DAT.
        ASSERT_GE(bbs.bytes_of(bbs.extended_file).size(), 3 * sample::block_size(bbs.lines_per_desc));
        const fs::path out = temp.path() / (std::string(c.folder) + ".txt");

        const pty_result result = run_listing(GetParam(), bbs, {"--check", "--list"}, out);

        EXPECT_TRUE(result.exited && result.exit_code == 1) << result.describe();
        std::vector<list_row> wanted;
        for (const list_row& shared : c.shared) {
            const area_fields area = fields_of(bbs, std::stoul(shared[0]) - 1);
            wanted.push_back({area.number, area.name, area.dir_path, shared[1], shared[2], "block-shared", shared[3]});
        }
        expect_rows(parse_list(text_of(out)), escaped(wanted));
    }
}

TEST_P(findings_list_run, a_board_of_both_layouts_lists_every_dir_of_each_kind) {
    findings_board board = make_findings_board(temp.path() / "bbs");
    sample::sample_bbs& bbs = board.bbs;
    // Two .DIRs of 146-byte records among the 148-byte ones.
    for (const std::size_t a : {board.renamed_area, board.hard_area}) {
        put_file(bbs, bbs.areas[a].dir_file, short_date_records_of(bbs.bytes_of(bbs.areas[a].dir_file)));
    }
    bbs.files["SPARE.LNK"] = bbs.bytes_of(bbs.areas[board.hard_area].dir_file);
    const fs::path out = temp.path() / "findings.txt";

    const pty_result result = run_listing(GetParam(), bbs, {"--check", "/List", "//F"}, out);

    const auto screen = screen_after(result);
    const std::string dump = screen_dump(*screen);
    EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << dump;
    EXPECT_EQ(screen->row_text(10).rfind("The .DIR files mix two record layouts; a board must be of one.", 0), 0u)
        << dump;
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
    std::vector<list_row> wanted = record_size_rows(bbs, board.renamed_area);
    wanted[board.hard_area][6] = "146";
    expect_rows(parse_list(text_of(out)), escaped(wanted));
}

// A known version reads 146-byte records; a .DIR that reads as 148 bytes is
// listed with its record size, each such .DIR once.
TEST_P(findings_list_run, a_known_version_lists_each_dir_that_reads_as_148_bytes) {
    sample::sample_options options;
    options.areas = 5;
    options.files = 60;
    options.empty_areas = 1;
    options.seed = 77;
    options.layout = sample::layout_148;
    options.exe_size = 92032;
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    const fs::path out = temp.path() / "findings.txt";

    const pty_result result = run_listing(GetParam(), bbs, {"--check", "--list"}, out);

    EXPECT_TRUE(result.exited && result.exit_code == 1) << result.describe();
    std::vector<list_row> sizes;
    for (const list_row& row : parse_list(text_of(out)))
        if (row.size() == field_names.size() && row[5] == "record-size") sizes.push_back(row);
    std::vector<list_row> wanted;
    for (const list_row& row : record_size_rows(bbs, bbs.areas.size()))
        if (row[6] == "148") wanted.push_back(row);
    ASSERT_FALSE(wanted.empty());
    EXPECT_EQ(sizes, escaped(wanted));
}

// Three areas whose .DIR is missing: the check goes on past each to the
// end, lists all three, counts them and names the first; the repair stops
// at the first, saying what the area needs.
TEST_P(findings_list_run, the_check_lists_every_missing_dir_and_the_repair_stops_at_the_first) {
    sample::sample_options options;
    options.areas = 6;
    options.files = 60;
    options.seed = 78;
    sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    const std::vector<std::size_t> missing = {1, 3, 4};
    for (const std::size_t a : missing) {
        fs::remove(bbs.path_of(bbs.areas[a].dir_file));
        bbs.files.erase(bbs.areas[a].dir_file);
    }
    const fs::path out = temp.path() / "findings.txt";

    const pty_result check = run_listing(GetParam(), bbs, {"--check", "--list"}, out);
    const auto check_screen = screen_after(check);
    const std::string dump = screen_dump(*check_screen);
    EXPECT_TRUE(check.exited && check.exit_code == 1) << check.describe() << "\n" << dump;
    std::vector<list_row> listed, wanted;
    for (const list_row& row : parse_list(text_of(out)))
        if (row.size() == field_names.size() && row[5] == "missing") listed.push_back(row);
    for (const std::size_t a : missing) {
        const area_fields area = fields_of(bbs, a);
        wanted.push_back({area.number, area.name, area.dir_path, "", "", "missing", ""});
    }
    EXPECT_EQ(listed, wanted);
    const int count_row = row_containing(*check_screen, "Areas whose .DIR is missing: 3");
    ASSERT_GE(count_row, 0) << dump;
    const std::string first = area_path(bbs, bbs.areas[missing.front()], ".DIR");
    EXPECT_EQ(check_screen->row_text(count_row + 1), row_text("\"" + first + "\"")) << dump;
    // Every other area was scanned, those after the last missing one too.
    int records = 0;
    for (std::size_t a = 0; a < bbs.areas.size(); ++a)
        if (std::find(missing.begin(), missing.end(), a) == missing.end()) records += bbs.areas[a].records;
    ASSERT_GT(bbs.areas.back().records, 0);
    const std::string processed = std::to_string(records);
    EXPECT_EQ(check_screen->row_text(6), row_text("Files processed: " + std::string(7 - processed.size(), ' ') + processed))
        << dump;
    EXPECT_GE(row_containing(*check_screen, "A repair would stop at the first missing .DIR."), 0) << dump;
    EXPECT_THAT(sample::tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());

    const pty_result repair = run_repair(GetParam(), bbs);
    const auto repair_screen = screen_after(repair);
    EXPECT_TRUE(repair.exited && repair.exit_code == 5) << repair.describe() << "\n" << screen_dump(*repair_screen);
    EXPECT_EQ(repair_screen->row_text(10), row_text(error_opening(first))) << screen_dump(*repair_screen);
    EXPECT_EQ(repair_screen->row_text(11), row_text(reason::missing_dir)) << screen_dump(*repair_screen);
    expect_originals_untouched(bbs);
}

// On the terminal the list comes after the final frame, the same bytes as
// in a file but for the terminal's line ends.
TEST_P(findings_list_run, on_the_terminal_the_list_follows_the_screen) {
    const findings_board board = make_findings_board(temp.path() / "bbs");
    const fs::path out = temp.path() / "findings.txt";
    const pty_result to_file = run_listing(GetParam(), board.bbs, {"--check", "--list", "//F"}, out);
    ASSERT_TRUE(to_file.exited && to_file.exit_code == 1) << to_file.describe();

    const pty_result on_terminal = run_veltrask(GetParam(), listing_request(board.bbs, {"--check", "--list", "//F"}));

    EXPECT_TRUE(on_terminal.exited && on_terminal.exit_code == 1) << on_terminal.describe();
    std::string list;
    for (const char c : text_of(out)) list += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string& terminal = on_terminal.terminal;
    ASSERT_GE(terminal.size(), list.size());
    EXPECT_EQ(terminal.substr(terminal.size() - list.size()), list);
    EXPECT_EQ(terminal.substr(0, terminal.size() - list.size()).find("area\tarea_name"), std::string::npos);
}

// Both forms of the list, the text and JSON Lines, fail alike.
TEST_P(findings_list_run, a_list_that_cannot_be_written_ends_with_255_and_a_failed_or_refused_run_lists_nothing) {
    findings_board board = make_findings_board(temp.path() / "bbs");
    sample::sample_bbs& bbs = board.bbs;

    for (const char* list : {"--list", "--list=json"}) {
        SCOPED_TRACE(list);
        const pty_result full = run_listing(GetParam(), bbs, {"--check", list, "//F"}, "/dev/full");
        EXPECT_TRUE(full.exited && full.exit_code == 255) << full.describe();
        EXPECT_THAT(full.terminal, HasSubstr("Error writing the list to standard output.\r\nThe disk is full.\r\n"));
    }

    const fs::path out = temp.path() / "out.txt";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--list"}, std::vector<std::string>{"//F", "/LIST"},
          std::vector<std::string>{"--undo", "-list"}, std::vector<std::string>{"--list=json"},
          std::vector<std::string>{"//F", "//List=JSON"}}) {
        SCOPED_TRACE(arguments.back());
        const pty_result refused = run_listing(GetParam(), bbs, arguments, out);
        EXPECT_TRUE(refused.exited && refused.exit_code == 255) << refused.describe();
        EXPECT_THAT(refused.terminal, HasSubstr("veltrask --check --list [//F] > findings.txt"));
        EXPECT_EQ(text_of(out), "");
    }
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());

    // A check that fails part-way (a .DIR another program holds for writing
    // will not open) writes no list, not even its header.
    const lock_holder holder(bbs.path_of(bbs.areas[board.hard_area].dir_file), LOCK_EX);
    for (const char* list : {"--list", "--list=json"}) {
        SCOPED_TRACE(list);
        const pty_result failed = run_listing(GetParam(), bbs, {"--check", list, "//F"}, out);
        EXPECT_TRUE(failed.exited && failed.exit_code == 5) << failed.describe();
        EXPECT_EQ(text_of(out), "");
    }
}

INSTANTIATE_TEST_SUITE_P(builds, findings_list_run, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
