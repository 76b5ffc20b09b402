/*
 * Builds the trees, screens and record texts that a repair should produce and compares them with
 * what a run left. The sample keeps an in-memory copy of its files from before the run, and the
 * expectation holds the tree and records after a complete repair; the checks read the disk and the
 * terminal screen and compare them with these two. Tree comparisons work on whole files, while the
 * record checks follow block numbers from a .DIR into EXTENDED.DAT. Helpers that alter a sample
 * must run before the program does, so that disk and memory agree.
 */
#include "tests/e2e/repair_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using sample::bytes;
using ::testing::IsEmpty;

// The cast to unsigned char matters for names with bytes above 127: tolower is undefined for
// negative values other than EOF.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The block that `index` addresses in `extended`: the bytes that exist and
// zero bytes for a part cut off by the end of the file; empty when the block
// lies wholly outside the file.
bytes block_at(const bytes& extended, std::int32_t index, int lines_per_desc) {
    // Offsets are computed in 64 bits because a damaged index times the block size can exceed 32.
    // With 400-byte blocks and a 1000-byte file, index 2 starts at 800 and gives 200 bytes of the
    // file and 200 zeros; index 3 starts at 1200 and gives an empty block.
    const auto size = static_cast<std::int64_t>(sample::block_size(lines_per_desc));
    const std::int64_t start = std::int64_t{index} * size;
    const auto length = static_cast<std::int64_t>(extended.size());
    if (index < 0 || start >= length) return {};
    bytes block(static_cast<std::size_t>(size), 0);
    const std::int64_t present = std::min(size, length - start);
    std::copy_n(extended.begin() + start, present, block.begin());
    return block;
}

// Pads but does not cut, as "%-52s" does: a longer text comes back whole.
std::string padded(const std::string& text, std::size_t width) {
    std::string result = text;
    if (result.size() < width) result.resize(width, ' ');
    return result;
}

// A row that got `label` at column 1 and then each of `paths` at column 11
// with "%-52s", in order.
std::string overwritten(const std::string& label, const std::vector<std::string>& paths) {
    // What a longer path wrote past the 52 padded columns stays when a shorter one follows. After
    // the 10-character "Old File: ", a 60-character path fills indexes 10 to 69; a 20-character
    // path then rewrites 10 to 61, so the last 8 characters of the first remain at 62 to 69.
    std::string row = row_text(label);
    for (const std::string& path : paths) {
        const std::string shown = padded(path, 52);
        for (std::size_t i = 0; i < shown.size() && label.size() + i < row.size(); ++i) row[label.size() + i] = shown[i];
    }
    return row;
}

// The value is right-aligned in seven columns after one space, so "Files processed:" with 120 has
// five spaces before the number.
std::string statistic(const char* label, std::int32_t value) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %7li", label, static_cast<long>(value));
    return line;
}

// A Pascal string written into a record's field of `width` bytes.
void set_field(sample::bytes& record, std::size_t offset, std::size_t width, const std::string& text) {
    // The text must be shorter than the field because the length byte takes the first of its
    // `width` bytes. Bytes after the text keep their old content, which the length excludes.
    ASSERT_LT(text.size(), width);
    record[offset] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), record.begin() + static_cast<long>(offset + 1));
}

}  // namespace

pty_result run_repair(const veltrask_build& build, const sample::sample_bbs& bbs) {
    return run_veltrask(build, run_in(bbs.root).path(repair_host_path));
}

sample::sample_options small_tree_options(std::uint64_t seed) {
    sample::sample_options options;
    options.areas = 4;
    options.files = 40;
    options.own_dir_areas = 1;
    options.empty_areas = 1;
    options.orphans = 8;
    options.stale_backups = true;
    options.seed = seed;
    return options;
}

// The path is built from the strings stored in the board's own data, as the program would print
// it, not from the host path. No separator is added, so the directory string must already end in
// one.
std::string area_path(const sample::sample_bbs& bbs, const sample::sample_area& area, const char* extension) {
    return (area.own_dir ? area.area_dir : bbs.data_dir_string) + area.dir_name + extension;
}

bytes short_date_records_of(const bytes& dir) {
    bytes short_dir;
    // A tail shorter than 148 bytes is dropped: 300 bytes hold two whole records, which become 292
    // bytes, and the last 4 are ignored.
    for (std::size_t at = 0; at + 148 <= dir.size(); at += 148) {
        bytes record(dir.begin() + static_cast<std::ptrdiff_t>(at), dir.begin() + static_cast<std::ptrdiff_t>(at + 146));
        // This is the date's length byte; the characters after it stay, so the date now reads as
        // its first 8.
        record[sample::upload_date_offset] = 8;
        short_dir.insert(short_dir.end(), record.begin(), record.end());
    }
    return short_dir;
}

// Disk and memory change together because bbs.files is the tree that later comparisons take as the
// state before the run. A file written to disk alone would be reported as a change made by the
// program.
void put_file(sample::sample_bbs& bbs, const std::string& relative, const bytes& content) {
    write_bytes(bbs.path_of(relative), content);
    bbs.files[relative] = content;
}

// Appends a copy of area `index`'s record under another name. Only the file of area records grows:
// bbs.areas gets no entry, so checks that walk that list do not see the new area. With an empty
// `area_dir` the copy keeps the directory and flags of its source.
void add_area_naming(sample::sample_bbs& bbs, std::size_t index, const std::string& dir_name,
                     const std::string& area_dir) {
    sample::bytes fbases = bbs.bytes_of(bbs.fbases_file);
    const auto start = fbases.begin() + static_cast<long>(index * sample::area_record_size);
    // The record is copied out before the insertion below, which may reallocate `fbases` and leave
    // `start` dangling.
    sample::bytes record(start, start + static_cast<long>(sample::area_record_size));
    set_field(record, sample::dir_name_offset, sample::dir_name_width, dir_name);
    if (!area_dir.empty()) {
        set_field(record, sample::area_dir_offset, sample::area_dir_width, area_dir);
        // Setting the bit with |= keeps the other flags of the copied record.
        record[sample::area_flags_offset] |= sample::area_dir_flag;
    }
    fbases.insert(fbases.end(), record.begin(), record.end());
    put_file(bbs, bbs.fbases_file, fbases);
}

void expect_complete_run(const pty_result& result, const sample::sample_bbs& bbs,
                         const sample::repair_expectation& expectation) {
    EXPECT_TRUE(result.exited && result.exit_code == 0)
        << result.describe() << "\n" << screen_dump(*screen_after(result));
    // Passing this already fixes every byte of the tree; the check after it says which record went
    // wrong and to what text it points, which a file difference does not show.
    EXPECT_THAT(tree_differences(expectation.tree_after, read_tree(bbs.root)), IsEmpty());
    expect_descriptions_follow_their_records(bbs, expectation);
}

// Walks the records through both pairs of files on disk: the backup .DIR into the backup
// EXTENDED.DAT, and the new .DIR into the new one. It therefore needs a finished swap with its
// backups in place.
void expect_descriptions_follow_their_records(const sample::sample_bbs& bbs,
                                              const sample::repair_expectation& expectation) {
    const int lines = bbs.lines_per_desc;
    // The tree comparison names a missing file; here it only ends the check.
    for (const std::string& needed : {bbs.extended_file, bbs.extended_old_file})
        if (!fs::is_regular_file(bbs.path_of(needed))) return;
    // An area whose .DIR was empty has no records to follow, so neither its file nor a backup is
    // required.
    for (const sample::sample_area& area : bbs.areas)
        if (!bbs.bytes_of(area.dir_file).empty() &&
            !(fs::is_regular_file(bbs.path_of(area.dir_file)) && fs::is_regular_file(bbs.path_of(area.old_file))))
            return;
    const bytes new_extended = read_bytes(bbs.path_of(bbs.extended_file));
    const bytes old_extended = read_bytes(bbs.path_of(bbs.extended_old_file));
    std::map<int, std::pair<bytes, bytes>> dirs;  // area: the new .DIR and its backup

    for (const sample::record_expectation& item : expectation.records) {
        const sample::sample_area& area = bbs.areas.at(static_cast<std::size_t>(item.area));
        SCOPED_TRACE(area.dir_name + " record " + std::to_string(item.record) + " \"" + item.file_name + "\"");
        // Both .DIR files of an area are read at its first record and kept, so later records of
        // that area do not read them again.
        auto found = dirs.find(item.area);
        if (found == dirs.end())
            found = dirs.emplace(item.area, std::pair(read_bytes(bbs.path_of(area.dir_file)),
                                                      read_bytes(bbs.path_of(area.old_file))))
                        .first;
        const auto& [new_dir, old_dir] = found->second;
        const sample::record_layout& layout = bbs.layout;
        const std::size_t at = static_cast<std::size_t>(item.record) * layout.record_size;
        // Both files must hold the whole record before its index is read, or read_le32 could run
        // past the end of the shorter one.
        ASSERT_LE(at + layout.record_size, std::min(new_dir.size(), old_dir.size()));

        const std::int32_t old_index = sample::read_le32(old_dir.data() + at + layout.desc_index_offset);
        const std::int32_t new_index = sample::read_le32(new_dir.data() + at + layout.desc_index_offset);
        EXPECT_EQ(old_index, item.old_index);
        EXPECT_EQ(new_index, item.new_index);

        const bytes before = old_index == sample::no_description ? bytes{} : block_at(old_extended, old_index, lines);
        bytes after;
        if (new_index != sample::no_description) {
            after = block_at(new_extended, new_index, lines);
            // block_at fills a cut-off block with zeros, which could make it equal to the expected
            // text, so the length is checked separately. With 400-byte blocks, index 4 needs a
            // file of at least (4 + 1) * 400 = 2000 bytes.
            const auto end = (std::int64_t{new_index} + 1) * static_cast<std::int64_t>(sample::block_size(lines));
            EXPECT_LE(end, static_cast<std::int64_t>(new_extended.size())) << "block " << new_index << " is cut short";
        }
        EXPECT_TRUE(after == item.after) << "points to: " << sample::describe_block(after, lines)
                                         << "\nexpected:  " << sample::describe_block(item.after, lines);
        // The second comparison starts from the bytes in the backups instead of item.after, so a
        // mistake in the expectation cannot hide a record that got another record's text.
        bytes cleaned = before;
        sample::clean_block(cleaned, lines);
        EXPECT_TRUE(after == cleaned) << "points to:            " << sample::describe_block(after, lines)
                                      << "\npointed to, cleaned:  " << sample::describe_block(cleaned, lines);
    }
}

std::vector<expected_row> final_screen_rows(char letter, const std::vector<std::string>& old_file_paths,
                                            const std::vector<std::string>& new_file_paths,
                                            std::int32_t files_processed, std::int32_t files_described,
                                            std::int32_t removed) {
    const std::string banner = banner_text(letter);
    // Starting from blank rows means that rows without an entry below are still compared, and
    // stray output on them fails the test.
    std::vector<expected_row> rows(screen_rows, expected_row{row_text(""), row_attributes(0, 0x07)});
    rows[0] = {row_text(banner), row_attributes(banner.size(), 0x0E)};
    // A placeholder: the notice may vary, so expect_final_screen tests that row for being filled
    // and does not compare this text.
    rows[1] = {"(the notice line)", ""};
    // Paths arrive in the order they were shown, and the row holds what is left after the last of
    // them has been written over the others.
    rows[3] = {row_text(overwritten("Old File: ", old_file_paths)), row_attributes(10, 0x0F)};
    rows[4] = {row_text(overwritten("New File: ", new_file_paths)), row_attributes(10, 0x0F)};
    rows[6] = {row_text(statistic("Files processed:", files_processed)), row_attributes(0, 0x07)};
    rows[7] = {row_text(statistic("Files with extended descriptions:", files_described)), row_attributes(0, 0x07)};
    rows[9] = {row_text(statistic("Old descriptions removed:", removed)), row_attributes(0, 0x07)};
    return rows;
}

void expect_final_screen(const vterm_screen& screen, const std::vector<expected_row>& rows, int after_rows) {
    const std::string dump = screen_dump(screen);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(screen_rows));
    for (int row = 0; row < screen_rows; ++row) {
        if (row == 1) {
            const std::string notice = screen.row_text(1);
            // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, which the
            // next check rejects.
            const std::size_t notice_end = notice.find_last_not_of(' ') + 1;  // 0 when the row is blank
            EXPECT_GT(notice_end, 0u) << "the notice line is blank\n" << dump;
            EXPECT_EQ(screen.row_attributes(1), row_attributes(notice_end, 0x0F)) << dump;
            continue;
        }
        const expected_row& expected = rows[static_cast<std::size_t>(row)];
        EXPECT_EQ(screen.row_text(row), expected.text) << "row " << row << "\n" << dump;
        EXPECT_EQ(screen.row_attributes(row), expected.attributes) << "row " << row << "\n" << dump;
    }
    // With no further rows the cursor rests on row 11, and each row in `after` moves it down by
    // one: a single message gives 12.
    EXPECT_EQ(screen.cursor_row(), 11 + after_rows) << dump;
    EXPECT_EQ(screen.cursor_column(), 0) << dump;
    // After scrolling, rows would no longer be where the program wrote them, so a matching picture
    // alone is not enough.
    EXPECT_EQ(screen.scrolled_rows(), 0);
}

void expect_final_screen(const vterm_screen& screen, char letter, const sample::sample_bbs& bbs,
                         const sample::repair_expectation& expectation, const std::vector<std::string>& after) {
    std::vector<std::string> old_file_paths, new_file_paths;
    for (const sample::sample_area& area : bbs.areas) {
        // An area with an empty .DIR is not part of the swap, so its paths must not appear in the
        // rows.
        if (bbs.bytes_of(area.dir_file).empty()) continue;
        // Two renames are shown per area: .DIR becomes .OLD, then .NEW becomes .DIR. The lists are
        // filled in step, so entry i of one belongs with entry i of the other, and their order
        // decides which path is left on the screen.
        old_file_paths.insert(old_file_paths.end(), {area_path(bbs, area, ".DIR"), area_path(bbs, area, ".NEW")});
        new_file_paths.insert(new_file_paths.end(), {area_path(bbs, area, ".OLD"), area_path(bbs, area, ".DIR")});
    }
    ASSERT_FALSE(old_file_paths.empty()) << "the tree has no area to swap";
    std::vector<expected_row> rows = final_screen_rows(letter, old_file_paths, new_file_paths,
                                                       expectation.files_processed, expectation.files_described,
                                                       expectation.removed);
    // Messages start at row 10, directly below the last statistic, and replace the blank rows set
    // up before.
    for (std::size_t i = 0; i < after.size(); ++i)
        rows[10 + i] = {row_text(after[i]), row_attributes(after[i].size(), 0x0C)};
    expect_final_screen(screen, rows, static_cast<int>(after.size()));
}

// Stricter than judge_tree with its allowances: a deleted old backup or a leftover work file
// counts as a difference here.
void expect_originals_untouched(const sample::sample_bbs& bbs) {
    EXPECT_THAT(tree_differences(bbs.files, read_tree(bbs.root)), IsEmpty());
}

std::ostream& operator<<(std::ostream& out, tree_state state) {
    // The names are indexed by the enum's value, so they must stay in the order of its members.
    const char* names[] = {"untouched", "repaired", "in between"};
    return out << names[static_cast<int>(state)];
}

std::string tree_verdict::describe() const {
    if (state == tree_state::untouched) return "untouched";
    if (state == tree_state::repaired) return "repaired";
    std::string text = "neither untouched nor repaired\n  against the tree before the run:";
    for (const std::string& line : from_untouched) text += "\n    " + line;
    text += "\n  against a complete repair:";
    for (const std::string& line : from_repaired) text += "\n    " + line;
    return text;
}

// Compares the tree twice, with what it was and with what a complete repair leaves, and forgives
// different things in each comparison. The allowances are applied to copies, so neither the sample
// nor the expectation changes.
tree_verdict judge_tree(const sample::sample_bbs& bbs, const sample::repair_expectation& expectation,
                        tree_allowance allowance) {
    const sample::file_tree actual = read_tree(bbs.root);
    tree_verdict verdict;

    sample::file_tree as_before = actual;
    for (auto entry = as_before.begin(); entry != as_before.end();) {
        const std::string name = lower(entry->first);
        const bool written_by_the_scan = ends_with(name, ".new") || ends_with(name, "/veltrask.jnd");
        const bool foreign = std::count(allowance.foreign_files.begin(), allowance.foreign_files.end(),
                                        entry->first) != 0;
        // A file that existed before the run is not dropped, whatever its name, so damage to it
        // still shows. Suffixes are tested in lower case, but the lookup and the foreign names
        // need the exact spelling.
        if (bbs.files.count(entry->first) == 0 && (foreign || (allowance.partial_files_left && written_by_the_scan)))
            entry = as_before.erase(entry);
        else
            ++entry;
    }
    sample::file_tree before = bbs.files;
    if (allowance.stale_backups_gone) {
        for (auto entry = before.begin(); entry != before.end();) {
            // Only backups that are gone are forgiven. If the sample had A.OLD and B.OLD and just
            // B.OLD remains, A.OLD leaves the comparison while B.OLD must still match byte for
            // byte.
            if (ends_with(lower(entry->first), ".old") && actual.count(entry->first) == 0)
                entry = before.erase(entry);
            else
                ++entry;
        }
    }
    verdict.from_untouched = tree_differences(before, as_before);

    // Work files are not forgiven on this side, even with partial_files_left: a tree that still
    // has a new .NEW file does not count as repaired.
    sample::file_tree as_repaired = actual;
    if (allowance.journal_left) as_repaired.erase(bbs.data_folder + "/veltrask.jnl");
    for (const std::string& foreign : allowance.foreign_files)
        if (bbs.files.count(foreign) == 0) as_repaired.erase(foreign);
    verdict.from_repaired = tree_differences(expectation.tree_after, as_repaired);

    // Untouched is tested first, so a board on which a repair changes nothing gets that state
    // although both lists are empty. When both lists have lines, the state keeps the value the
    // verdict started with.
    if (verdict.from_untouched.empty())
        verdict.state = tree_state::untouched;
    else if (verdict.from_repaired.empty())
        verdict.state = tree_state::repaired;
    return verdict;
}

// Follows the live records to their texts without using backups, so it works before a swap as well
// as after it; `texts` chooses whether the original or the cleaned text is wanted.
void expect_record_texts(const sample::sample_bbs& bbs, const sample::repair_expectation& expectation,
                         record_texts texts) {
    const int lines = bbs.lines_per_desc;
    const fs::path extended_path = bbs.path_of(bbs.extended_file);
    ASSERT_TRUE(fs::is_regular_file(extended_path)) << "missing " << bbs.extended_file;
    const bytes extended = read_bytes(extended_path);
    std::map<int, bytes> dirs;  // area: its live .DIR
    int failures = 0;
    for (const sample::record_expectation& item : expectation.records) {
        const sample::sample_area& area = bbs.areas.at(static_cast<std::size_t>(item.area));
        auto found = dirs.find(item.area);
        if (found == dirs.end()) {
            const fs::path dir = bbs.path_of(area.dir_file);
            ASSERT_TRUE(fs::is_regular_file(dir)) << "missing " << area.dir_file;
            found = dirs.emplace(item.area, read_bytes(dir)).first;
        }
        const bytes& live = found->second;
        // The original comes from memory, because the file on disk may already have been replaced.
        const bytes& original = bbs.bytes_of(area.dir_file);
        const std::size_t record_size = bbs.layout.record_size;
        const std::size_t index_offset = bbs.layout.desc_index_offset;
        const std::size_t at = static_cast<std::size_t>(item.record) * record_size;
        const std::string record = area.dir_file + " record " + std::to_string(item.record) + " \"" + item.file_name + "\"";
        ASSERT_LE(at + record_size, std::min(live.size(), original.size())) << record << " is missing";

        // Everything but the block number is the record as it was.
        const bool same_record =
            std::equal(live.begin() + static_cast<std::ptrdiff_t>(at),
                       live.begin() + static_cast<std::ptrdiff_t>(at + index_offset),
                       original.begin() + static_cast<std::ptrdiff_t>(at)) &&
            std::equal(live.begin() + static_cast<std::ptrdiff_t>(at + index_offset + 4),
                       live.begin() + static_cast<std::ptrdiff_t>(at + record_size),
                       original.begin() + static_cast<std::ptrdiff_t>(at + index_offset + 4));
        // The block number itself is not compared: a repair may move a text to another block, and
        // what counts is that the record still reaches it.
        const std::int32_t index = sample::read_le32(live.data() + at + index_offset);
        const bytes text = index == sample::no_description ? bytes{} : block_at(extended, index, lines);
        const bytes& wanted = texts == record_texts::before ? item.before : item.after;
        if (same_record && text == wanted) continue;
        ADD_FAILURE() << record << (same_record ? "" : " is not the record it was")
                      << "\n  points to: " << sample::describe_block(text, lines)
                      << "\n  expected:  " << sample::describe_block(wanted, lines);
        // Stops after five bad records, since one shifted block can make every later record fail
        // and bury the first cause.
        if (++failures == 5) {
            ADD_FAILURE() << "(further records not checked)";
            return;
        }
    }
}

void expect_messages(const vterm_screen& screen, const std::vector<std::string>& messages, int cursor_row) {
    const std::string dump = screen_dump(screen);
    constexpr int first_message_row = 10;
    // The loop runs to the bottom of the screen, past the last message, so an extra line or
    // remains of earlier output fail too.
    for (int row = first_message_row; row < screen_rows; ++row) {
        const auto message = static_cast<std::size_t>(row - first_message_row);
        constexpr std::size_t dos_format_limit = 79;
        // A longer message is expected to be cut: of 95 characters the first 79 must show, and the
        // rest of the row must be blank.
        const std::string text = message < messages.size() ? messages[message].substr(0, dos_format_limit) : "";
        EXPECT_EQ(screen.row_text(row), row_text(text)) << "row " << row << "\n" << dump;
        EXPECT_EQ(screen.row_attributes(row), row_attributes(text.size(), 0x0C)) << "row " << row << "\n" << dump;
    }
    EXPECT_EQ(screen.cursor_row(), cursor_row) << dump;
    EXPECT_EQ(screen.cursor_column(), 0) << dump;
}

}  // namespace e2e
