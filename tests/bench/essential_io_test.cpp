// essential_io leaves the tree of a repair: every .DIR renumbered and its
// .OLD, extended.old, and an EXTENDED.DAT whose blocks, once cleaned, are
// the repair's, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/pty_run.h"
#include "tests/e2e/sample_tree.h"

namespace {

using namespace e2e;

struct essential_case {
    const char* name;
    sample::sample_options options;
};

sample::sample_options with(int areas, int files, sample::record_layout layout, int lines) {
    sample::sample_options options;
    options.areas = areas;
    options.files = files;
    options.layout = layout;
    options.lines = lines;
    options.partial_record_areas = 1;  // a part-record at a .DIR's end stays as it was
    options.bad_index_records = 2;     // blocks outside EXTENDED.DAT are dropped with their numbers
    return options;
}

sample::sample_options one_dir_of_two_reads() {
    // More records than one read of the .DIR takes (4,096), the last one cut.
    sample::sample_options options = with(1, 5000, sample::layout_146, 9);
    options.own_dir_areas = 0;
    options.empty_areas = 0;
    return options;
}

void PrintTo(const essential_case& tree, std::ostream* out) { *out << tree.name; }

const essential_case cases[] = {
    {"areas_in_both_folders_146", with(12, 400, sample::layout_146, 9)},
    {"records_of_148_bytes_4_lines", with(6, 150, sample::layout_148, 4)},
    {"one_dir_of_two_reads", one_dir_of_two_reads()},
};

class essential_io : public testing::TestWithParam<essential_case> {};

TEST_P(essential_io, leaves_the_repair_tree_with_the_blocks_uncleaned) {
    const temp_dir temp;
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", GetParam().options);
    const sample::repair_expectation expected = sample::expect_repair(bbs);

    pty_options run;
    run.program = ESSENTIAL_IO_EXE;
    run.arguments = {std::to_string(bbs.layout.record_size), std::to_string(bbs.lines_per_desc)};
    run.cwd = bbs.root;
    run.environment = base_environment();
    const pty_result result = pty_run(run);
    ASSERT_TRUE(result.exited && result.exit_code == 0) << result.describe() << "\n" << result.terminal;

    sample::file_tree written = read_tree(bbs.root);
    ASSERT_TRUE(written.contains(bbs.extended_file));
    sample::bytes& extended = written[bbs.extended_file];
    const std::size_t block = sample::block_size(bbs.lines_per_desc);
    ASSERT_EQ(extended.size() % block, 0u);
    for (std::size_t at = 0; at < extended.size(); at += block) {
        sample::bytes one(extended.begin() + at, extended.begin() + at + block);
        sample::clean_block(one, bbs.lines_per_desc);
        std::copy(one.begin(), one.end(), extended.begin() + at);
    }
    EXPECT_EQ(tree_differences(expected.tree_after, written), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(trees, essential_io, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<essential_case>& info) { return info.param.name; });

}  // namespace
