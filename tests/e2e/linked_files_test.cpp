// A .DIR or EXTENDED.DAT that is a symbolic link or has a second name, in
// both builds: the repair refuses it with 255 before it writes anything
// (no extended.new, no .NEW, no journal), naming the file and why, and the
// check lists it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char symbolic_reason[] = "Replacing it would part the link from its file: make it a plain file.";
const char hard_reason[] = "Replacing it would leave its other names on the old blocks: give it one name.";
const char written_reason[] = "Writing it afresh would write into the file it links to: delete it first.";

const sample::sample_area& first_area(const sample::sample_bbs& bbs, bool own_dir) {
    for (const sample::sample_area& area : bbs.areas)
        if (area.own_dir == own_dir && !bbs.bytes_of(area.dir_file).empty()) return area;
    throw std::runtime_error("no such area");
}

// Moves the file to `target` (relative to the root) and puts a symbolic
// link in its place; `bbs.files` then holds both names with the bytes.
void make_symbolic(sample::sample_bbs& bbs, const std::string& file, const std::string& target) {
    fs::rename(bbs.path_of(file), bbs.path_of(target));
    fs::create_symlink(fs::relative(bbs.path_of(target), bbs.path_of(file).parent_path()), bbs.path_of(file));
    bbs.files[target] = bbs.bytes_of(file);
}

void make_hard(sample::sample_bbs& bbs, const std::string& file, const std::string& other_name) {
    fs::create_hard_link(bbs.path_of(file), bbs.path_of(other_name));
    bbs.files[other_name] = bbs.bytes_of(file);
}

struct linked {
    std::string named;  // the path the message names, as the program builds it
    bool symbolic;      // else hard-linked
    std::string file;   // the linked file's name in the tree
    bool written = false;  // a file the run would write afresh (a .NEW left from before)
};

struct linked_case {
    const char* name;
    // Links a file of the tree; returns what the run must say of it.
    std::function<linked(sample::sample_bbs&)> link;
};

const linked_case linked_cases[] = {
    {"a symbolically linked .DIR in the data folder",
     [](sample::sample_bbs& bbs) {
         const sample::sample_area& area = first_area(bbs, false);
         make_symbolic(bbs, area.dir_file, area.folder + "/REAL.DAT");
         return linked{area_path(bbs, area, ".DIR"), true, area.dir_file};
     }},
    {"a symbolically linked .DIR in its own folder, to another folder",
     [](sample::sample_bbs& bbs) {
         const sample::sample_area& area = first_area(bbs, true);
         make_symbolic(bbs, area.dir_file, "KEPT.DIR");
         return linked{area_path(bbs, area, ".DIR"), true, area.dir_file};
     }},
    {"a .DIR with a second name",
     [](sample::sample_bbs& bbs) {
         const sample::sample_area& area = first_area(bbs, false);
         make_hard(bbs, area.dir_file, area.folder + "/COPY.DIR");
         return linked{area_path(bbs, area, ".DIR"), false, area.dir_file};
     }},
    {"a symbolically linked EXTENDED.DAT",
     [](sample::sample_bbs& bbs) {
         make_symbolic(bbs, bbs.extended_file, "EXTENDED.KEEP");
         return linked{bbs.data_dir_string + "extended.dat", true, bbs.extended_file};
     }},
    {"a .NEW left from before, linked to a file of the sysop's",
     [](sample::sample_bbs& bbs) {
         const sample::sample_area& area = first_area(bbs, false);
         const std::string kept = area.folder + "/NOTES.TXT";
         bbs.files[kept] = sample::bytes{'k', 'e', 'e', 'p'};
         fs::create_directories(bbs.path_of(kept).parent_path());
         std::ofstream(bbs.path_of(kept), std::ios::binary) << "keep";
         const std::string stray = area.dir_file.substr(0, area.dir_file.size() - 4) + ".NEW";
         fs::create_symlink("NOTES.TXT", bbs.path_of(stray));
         bbs.files[stray] = bbs.files[kept];
         return linked{area_path(bbs, area, ".NEW"), true, stray, true};
     }},
    {"an EXTENDED.DAT with a second name",
     [](sample::sample_bbs& bbs) {
         make_hard(bbs, bbs.extended_file, bbs.data_folder + "/EXTENDED.BAK");
         return linked{bbs.data_dir_string + "extended.dat", false, bbs.extended_file};
     }},
};

class linked_files : public ::testing::TestWithParam<veltrask_build> {
protected:
    temp_dir temp;
};

TEST_P(linked_files, are_refused_before_anything_is_written) {
    for (std::size_t i = 0; i < std::size(linked_cases); ++i) {
        const linked_case& c = linked_cases[i];
        SCOPED_TRACE(c.name);
        sample::sample_bbs bbs = make_sample(temp.path() / ("b" + std::to_string(i)), small_tree_options(21));
        const linked made = c.link(bbs);

        const pty_result result = run_repair(GetParam(), bbs);

        const auto screen = screen_after(result);
        EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << screen_dump(*screen);
        const std::string what = made.symbolic ? " is a symbolic link." : " has other names (hard links).";
        const char* reason = made.written ? written_reason : made.symbolic ? symbolic_reason : hard_reason;
        expect_messages(*screen, {"\"" + made.named + "\"" + what, reason, nothing_replaced_line}, 14);
        // Not a byte written: the tree is as it was, the link still a link.
        EXPECT_THAT(sample::tree_differences(bbs.files, read_tree(bbs.root)), ::testing::IsEmpty());
        EXPECT_EQ(fs::is_symlink(bbs.path_of(made.file)), made.symbolic) << made.file;
    }
}

TEST_P(linked_files, are_listed_by_the_check) {
    sample::sample_bbs bbs = make_sample(temp.path() / "bbs", small_tree_options(21));
    std::vector<std::string> named;
    for (const linked_case& c : {linked_cases[0], linked_cases[1], linked_cases[5]}) named.push_back(c.link(bbs).named);

    const pty_result result =
        run_veltrask(GetParam(), run_in(bbs.root).path(repair_host_path).arguments({"--check"}));

    const auto screen = screen_after(result);
    const std::string dump = screen_dump(*screen);
    EXPECT_TRUE(result.exited && result.exit_code == 1) << result.describe() << "\n" << dump;
    // EXTENDED.DAT comes first, then the .DIRs in FBASES order; two are
    // named, the rest counted.
    EXPECT_GE(row_containing(*screen, "Refused, hard links: \"" + named[2] + "\""), 0)
        << dump;
    EXPECT_GE(row_containing(*screen, "Refused, a symbolic link: \"" + named[0] + "\""), 0) << dump;
    EXPECT_LT(row_containing(*screen, named[1]), 0) << dump;
    EXPECT_GE(row_containing(*screen, "Linked files, which a repair refuses: 3"), 0) << dump;
    EXPECT_GE(row_containing(*screen, "A repair would refuse to run until each linked file is a plain file."), 0)
        << dump;
    EXPECT_THAT(sample::tree_differences(bbs.files, read_tree(bbs.root)), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(builds, linked_files, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
