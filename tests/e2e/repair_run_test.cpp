// Complete repair runs of the real executables in an 80 x 25 terminal: the
// worked example of ten records, trees with every shape a used BBS shows
// (empty areas, own-directory areas, backups and .NEW files of an earlier
// run, 4-line descriptions, damaged indexes and files), and a large BBS.
// After each run every file is compared byte for byte with the generator's
// expectation, each record is followed to its description, and the final
// screen is read back row by row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using sample::bytes;

// A description block of `lines` lines, each given line a pstring and every
// other byte zero; `stale` is written after the counted characters of the
// line it names, as old text left in a line that was shortened or emptied.
bytes description(int lines, const std::vector<std::string>& text, int stale_line = -1, const std::string& stale = "") {
    bytes block(sample::block_size(lines), 0);
    for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(lines); ++i) {
        std::uint8_t* line = block.data() + i * sample::description_line_size;
        line[0] = static_cast<std::uint8_t>(text[i].size());
        std::copy(text[i].begin(), text[i].end(), line + 1);
    }
    if (stale_line >= 0) {
        std::uint8_t* line = block.data() + static_cast<std::size_t>(stale_line) * sample::description_line_size;
        std::copy(stale.begin(), stale.end(), line + 1 + line[0]);
    }
    return block;
}

// Every record of the tree in FBASES order: its area and its place in the .DIR.
std::vector<std::pair<const sample::sample_area*, std::size_t>> all_records(const sample::sample_bbs& bbs) {
    std::vector<std::pair<const sample::sample_area*, std::size_t>> records;
    for (const sample::sample_area& area : bbs.areas)
        for (std::size_t r = 0; r < bbs.bytes_of(area.dir_file).size() / sample::file_record_size; ++r)
            records.emplace_back(&area, r);
    return records;
}

const sample::sample_area* find_area(const sample::sample_bbs& bbs,
                                     const std::function<bool(const sample::sample_area&)>& wanted) {
    for (const sample::sample_area& area : bbs.areas)
        if (wanted(area)) return &area;
    return nullptr;
}

bool is_empty(const sample::sample_bbs& bbs, const sample::sample_area& area) {
    return bbs.bytes_of(area.dir_file).empty();
}

std::string folder_file(const sample::sample_area& area, const std::string& name) {
    return area.folder.empty() ? name : area.folder + "/" + name;
}

// Every file below the root whose name ends in .NEW, ignoring case.
std::vector<std::string> new_files(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& [name, content] : read_tree(root)) {
        std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
        for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (tail == ".NEW") found.push_back(name);
    }
    return found;
}

class repair_run : public ::testing::TestWithParam<veltrask_build> {
protected:
    fs::path case_root(std::size_t index) const { return temp.path() / ("bbs" + std::to_string(index)); }

    temp_dir temp;
};

// Ten records over two areas, four of them with a description, and an
// EXTENDED.DAT of ten 9-line blocks: six are orphans. One kept block holds
// old text after an empty line, which the repair zeroes.
TEST_P(repair_run, worked_example_of_ten_records_keeps_four_descriptions_and_removes_six) {
    sample::sample_options options;
    options.areas = 2;
    options.files = 10;
    options.own_dir_areas = 0;
    options.empty_areas = 0;
    options.orphans = 0;
    options.seed = 7;
    sample::sample_bbs bbs = make_sample(case_root(0), options);
    ASSERT_EQ(bbs.lines_per_desc, 9);

    bytes extended;
    for (int block = 0; block < 10; ++block) {
        const std::string name = "Block " + std::to_string(block);
        const bytes one = block == 2 ? description(9, {name, "", "after the end"}, 1, "stale text")
                                     : description(9, {name, "second line of " + name});
        extended.insert(extended.end(), one.begin(), one.end());
    }
    put_file(bbs, bbs.extended_file, extended);
    const std::int32_t indexes[10] = {-1, 7, -1, 2, -1, -1, 9, -1, 0, -1};
    const auto records = all_records(bbs);
    ASSERT_EQ(records.size(), 10u);
    for (const sample::sample_area& area : bbs.areas) {
        bytes dir = bbs.bytes_of(area.dir_file);
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].first == &area)
                sample::write_le32(dir.data() + records[i].second * sample::file_record_size +
                                       sample::desc_index_offset,
                                   indexes[i]);
        put_file(bbs, area.dir_file, dir);
    }
    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    const pty_result result = run_repair(GetParam(), bbs);

    const auto screen = screen_after(result);
    const std::string dump = screen_dump(*screen);
    EXPECT_EQ(screen->row_text(6), row_text("Files processed:      10")) << dump;
    EXPECT_EQ(screen->row_text(7), row_text("Files with extended descriptions:       4")) << dump;
    EXPECT_EQ(screen->row_text(9), row_text("Old descriptions removed:       6")) << dump;
    for (int row : {6, 7, 9}) EXPECT_EQ(screen->row_attributes(row), row_attributes(0, 0x07)) << "row " << row;
    expect_final_screen(*screen, GetParam().letter, bbs, expectation);

    expect_complete_run(result, bbs, expectation);
    EXPECT_EQ(read_bytes(bbs.path_of(bbs.extended_file)).size(), 1836u);
    EXPECT_EQ(read_bytes(bbs.path_of(bbs.extended_old_file)).size(), 4590u);
    // Block 2 ends at its empty second line; the old text after it is gone.
    const bytes kept = read_bytes(bbs.path_of(bbs.extended_file));
    const bytes block_two = description(9, {"Block 2"});
    EXPECT_TRUE(std::equal(block_two.begin(), block_two.end(), kept.begin() + 459))
        << sample::describe_block(bytes(kept.begin() + 459, kept.begin() + 918), 9);
}

// One tree shape a used BBS shows, and what marks its correct repair.
struct tree_case {
    const char* name;
    sample::sample_options options;
    // Changes the generated tree before the run (through put_file, so that
    // the expectation follows, unless the change is one the run must undo).
    std::function<void(sample::sample_bbs&)> prepare;
    std::function<void(const sample::sample_bbs&, const sample::repair_expectation&)> check;
};

sample::sample_options shape(int areas, int files, int own_dir_areas, int empty_areas) {
    sample::sample_options options;
    options.areas = areas;
    options.files = files;
    options.own_dir_areas = own_dir_areas;
    options.empty_areas = empty_areas;
    options.orphans = 10;
    options.seed = 11;
    return options;
}

template <typename Change>
sample::sample_options with(sample::sample_options options, Change change) {
    change(options);
    return options;
}

bytes one_record(const std::string& name, std::int32_t index) {
    bytes record(sample::file_record_size, ' ');
    record[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 1);
    sample::write_le32(record.data() + sample::desc_index_offset, index);
    return record;
}

const tree_case tree_cases[] = {
    {"an empty .DIR gets no .NEW and no .OLD and stays as it was", shape(5, 30, 1, 2), nullptr,
     [](const sample::sample_bbs& bbs, const sample::repair_expectation&) {
         int empty = 0;
         for (const sample::sample_area& area : bbs.areas) {
             if (!is_empty(bbs, area)) continue;
             ++empty;
             EXPECT_EQ(fs::file_size(bbs.path_of(area.dir_file)), 0u) << area.dir_file;
             EXPECT_FALSE(fs::exists(bbs.path_of(area.old_file))) << area.old_file;
             EXPECT_FALSE(fs::exists(bbs.path_of(folder_file(area, area.dir_name + ".NEW")))) << area.dir_name;
         }
         EXPECT_EQ(empty, 2);
     }},
    {"own-directory areas are swapped in their own folders", shape(6, 60, 3, 0), nullptr,
     [](const sample::sample_bbs& bbs, const sample::repair_expectation&) {
         int own = 0;
         for (const sample::sample_area& area : bbs.areas) {
             if (!area.own_dir) continue;
             ++own;
             EXPECT_EQ(read_bytes(bbs.path_of(area.old_file)), bbs.bytes_of(area.dir_file)) << area.old_file;
             for (const char* extension : {".DIR", ".NEW", ".OLD"})
                 EXPECT_FALSE(fs::exists(bbs.path_of(bbs.data_folder + "/" + area.dir_name + extension)))
                     << area.dir_name << extension << " in the data folder";
         }
         EXPECT_EQ(own, 3);
     }},
    {"backups of an earlier run are deleted first and replaced",
     with(shape(4, 30, 1, 1), [](sample::sample_options& o) { o.stale_backups = true; }), nullptr,
     [](const sample::sample_bbs& bbs, const sample::repair_expectation&) {
         const bytes kept = read_bytes(bbs.path_of(bbs.extended_old_file));
         EXPECT_EQ(kept, bbs.bytes_of(bbs.extended_file));
         EXPECT_NE(kept, bbs.bytes_of(bbs.extended_old_file));
         for (const sample::sample_area& area : bbs.areas) {
             // An empty area is not swapped: the earlier run's backup stays.
             const bytes& expected = is_empty(bbs, area) ? bbs.bytes_of(area.old_file) : bbs.bytes_of(area.dir_file);
             EXPECT_EQ(read_bytes(bbs.path_of(area.old_file)), expected) << area.old_file;
         }
     }},
    {"4-line descriptions for RENEGADE.EXE of 85216 bytes",
     with(shape(4, 40, 1, 1), [](sample::sample_options& o) { o.exe_size = 85216; }), nullptr,
     [](const sample::sample_bbs& bbs, const sample::repair_expectation& expectation) {
         EXPECT_EQ(bbs.lines_per_desc, 4);
         EXPECT_EQ(read_bytes(bbs.path_of(bbs.extended_file)).size(),
                   static_cast<std::size_t>(expectation.files_described) * 204u);
     }},
    {"a desc_index wholly outside EXTENDED.DAT leaves the record without a description",
     with(shape(4, 40, 1, 1), [](sample::sample_options& o) { o.bad_index_records = 6; }), nullptr,
     [](const sample::sample_bbs&, const sample::repair_expectation& expectation) {
         int dropped = 0;
         for (const sample::record_expectation& record : expectation.records)
             if (record.old_index != sample::no_description && record.new_index == sample::no_description) ++dropped;
         EXPECT_EQ(dropped, 6);
     }},
    {"a block cut short by the end of EXTENDED.DAT is completed with zero bytes",
     with(shape(4, 40, 1, 1), [](sample::sample_options& o) { o.truncated_last_block = true; }), nullptr,
     [](const sample::sample_bbs& bbs, const sample::repair_expectation& expectation) {
         const std::size_t old_size = bbs.bytes_of(bbs.extended_file).size();
         ASSERT_NE(old_size % 459, 0u);
         const auto cut_index = static_cast<std::int32_t>(old_size / 459);
         int cut = 0;
         for (const sample::record_expectation& record : expectation.records) {
             if (record.old_index != cut_index) continue;
             ++cut;
             const std::size_t present = old_size - static_cast<std::size_t>(cut_index) * 459;
             ASSERT_EQ(record.after.size(), 459u);
             EXPECT_TRUE(std::all_of(record.after.begin() + static_cast<std::ptrdiff_t>(present), record.after.end(),
                                     [](std::uint8_t byte) { return byte == 0; }));
         }
         EXPECT_GE(cut, 1);
     }},
    {"a .DIR ending in part of a record keeps that part in the new .DIR",
     with(shape(4, 40, 1, 1), [](sample::sample_options& o) { o.partial_record_areas = 2; }), nullptr,
     [](const sample::sample_bbs& bbs, const sample::repair_expectation&) {
         int partial = 0;
         for (const sample::sample_area& area : bbs.areas) {
             const bytes& old_dir = bbs.bytes_of(area.dir_file);
             const std::size_t tail = old_dir.size() % sample::file_record_size;
             if (tail == 0) continue;
             ++partial;
             const bytes new_dir = read_bytes(bbs.path_of(area.dir_file));
             ASSERT_EQ(new_dir.size(), old_dir.size()) << area.dir_file;
             EXPECT_TRUE(std::equal(old_dir.end() - static_cast<std::ptrdiff_t>(tail), old_dir.end(),
                                    new_dir.end() - static_cast<std::ptrdiff_t>(tail)))
                 << area.dir_file;
         }
         EXPECT_EQ(partial, 2);
     }},
    {".NEW files that this run did not write are left alone",
     shape(5, 40, 1, 1),
     [](sample::sample_bbs& bbs) {
         // A .DIR with its .NEW but no area in FBASES.DAT, a .NEW without any
         // .DIR, and a .NEW beside an area's empty .DIR, all from an earlier run.
         put_file(bbs, bbs.data_folder + "/STRAY.DIR", one_record("STRAY.ZIP", 0));
         put_file(bbs, bbs.data_folder + "/STRAY.NEW", one_record("STRAY.ZIP", 3));
         put_file(bbs, bbs.data_folder + "/LOST.NEW", one_record("LOST.ZIP", 1));
         const sample::sample_area* empty = find_area(bbs, [&](const auto& a) { return is_empty(bbs, a); });
         ASSERT_NE(empty, nullptr);
         put_file(bbs, folder_file(*empty, empty->dir_name + ".NEW"), one_record("OLD.ZIP", 2));
     },
     [](const sample::sample_bbs& bbs, const sample::repair_expectation&) {
         for (const char* name : {"STRAY.OLD", "LOST.DIR", "LOST.OLD"})
             EXPECT_FALSE(fs::exists(bbs.path_of(bbs.data_folder + "/" + name))) << name;
     }},
    {"a .NEW of an earlier run beside a scanned area is written afresh and swapped",
     shape(6, 60, 2, 1),
     [](sample::sample_bbs& bbs) {
         // Written on disk only: a complete run leaves none of them.
         const bytes junk(500, 0xA5);
         int data_areas = 0;
         for (const sample::sample_area& area : bbs.areas) {
             if (is_empty(bbs, area)) continue;
             if (area.own_dir) {
                 write_bytes(bbs.path_of(folder_file(area, area.dir_name + ".NEW")), junk);
             } else if (data_areas++ < 2) {
                 // One spelled as the program spells it, one in lower case.
                 std::string name = area.dir_name + ".NEW";
                 if (data_areas == 2)
                     for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                 write_bytes(bbs.path_of(folder_file(area, name)), junk);
             }
         }
         ASSERT_GE(data_areas, 2);
     },
     [](const sample::sample_bbs& bbs, const sample::repair_expectation&) {
         EXPECT_THAT(new_files(bbs.root), ::testing::IsEmpty());
     }},
    {"names that only begin like the run's own are left alone",
     with(shape(5, 40, 1, 1), [](sample::sample_options& o) { o.stale_backups = true; }),
     [](sample::sample_bbs& bbs) {
         // The backups of the earlier run are deleted and made again beside
         // these, and extended.new is written and swapped in.
         const sample::sample_area* area =
             find_area(bbs, [&](const auto& a) { return !a.own_dir && !is_empty(bbs, a); });
         ASSERT_NE(area, nullptr);
         for (const std::string& name : {std::string("EXTENDED.DAT.BAK"), std::string("extended.old.keep"),
                                         std::string("extended.new.part"), area->dir_name + ".OLD.2019",
                                         area->dir_name + ".DIR.SAV", area->dir_name + ".NEW.1"})
             put_file(bbs, folder_file(*area, name), bytes(200, 0x3C));
     },
     nullptr},
};

TEST_P(repair_run, every_shape_of_tree_is_repaired_as_expected) {
    for (std::size_t i = 0; i < std::size(tree_cases); ++i) {
        const tree_case& c = tree_cases[i];
        SCOPED_TRACE(c.name);
        sample::sample_bbs bbs = make_sample(case_root(i), c.options);
        if (c.prepare) c.prepare(bbs);
        if (::testing::Test::HasFatalFailure()) return;
        const sample::repair_expectation expectation = sample::expect_repair(bbs);

        const pty_result result = run_repair(GetParam(), bbs);

        expect_complete_run(result, bbs, expectation);
        expect_final_screen(*screen_after(result), GetParam().letter, bbs, expectation);
        if (c.check) c.check(bbs, expectation);
    }
}

INSTANTIATE_TEST_SUITE_P(builds, repair_run, ::testing::ValuesIn(veltrask_builds),
                         [](const ::testing::TestParamInfo<veltrask_build>& info) { return info.param.name; });

// A part-record of every length a .DIR can end in, 1 to 145 bytes, one
// length an area: each new .DIR ends in its old one's tail, byte for byte.
TEST_P(repair_run, a_dir_cut_at_every_tail_length_keeps_its_tail) {
    constexpr std::size_t longest_tail = sample::file_record_size - 1;
    sample::sample_bbs bbs = make_sample(case_root(0), shape(static_cast<int>(longest_tail) + 1, 600, 2, 1));
    std::size_t tail = 0;
    for (const sample::sample_area& area : bbs.areas) {
        if (is_empty(bbs, area)) continue;
        ++tail;
        bytes dir = bbs.bytes_of(area.dir_file);
        for (std::size_t i = 0; i < tail; ++i) dir.push_back(static_cast<std::uint8_t>(tail * 7 + i * 13));
        put_file(bbs, area.dir_file, dir);
    }
    ASSERT_EQ(tail, longest_tail);
    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    const pty_result result = run_repair(GetParam(), bbs);

    expect_complete_run(result, bbs, expectation);
    for (const sample::sample_area& area : bbs.areas) {
        const bytes& old_dir = bbs.bytes_of(area.dir_file);
        const std::size_t cut = old_dir.size() % sample::file_record_size;
        if (cut == 0) continue;
        const bytes new_dir = read_bytes(bbs.path_of(area.dir_file));
        ASSERT_EQ(new_dir.size(), old_dir.size()) << area.dir_file;
        EXPECT_TRUE(std::equal(old_dir.end() - static_cast<std::ptrdiff_t>(cut), old_dir.end(),
                               new_dir.end() - static_cast<std::ptrdiff_t>(cut)))
            << area.dir_file << ": its tail of " << cut << " bytes";
    }
}

// A BBS of 100 areas and 50,000 files, in one run of the DOS build.
TEST(repair_run_large, hundred_areas_and_fifty_thousand_files_are_repaired_as_expected) {
    temp_dir temp;
    sample::sample_options options;
    options.areas = 100;
    options.files = 50000;
    options.own_dir_areas = 4;
    options.empty_areas = 3;
    options.orphans = 2000;
    options.seed = 2024;
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", options);
    const sample::repair_expectation expectation = sample::expect_repair(bbs);

    const pty_result result = run_repair(veltrask_builds[0], bbs);

    expect_complete_run(result, bbs, expectation);
    expect_final_screen(*screen_after(result), veltrask_builds[0].letter, bbs, expectation);
}

}  // namespace
}  // namespace e2e
