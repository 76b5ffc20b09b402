// Names from damaged records on the screen, in both builds: file names and
// an area name holding line feeds, carriage returns, escape sequences and
// other control bytes, and a name whose length byte runs far past 12
// characters. Each is shown in its place, its control bytes as their code
// page 437 glyphs; nothing moves the text onto other rows, scrolls the
// screen or wipes the banner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using sample::bytes;

// The last record's name, shown at the end of the check.
const std::string last_name("\n\r\x1b[2J\x07\x08\x0c\x7f\x01", 11);
const std::string area_name("\x01\nAR\rE\x1b", 7);
// Names of earlier records, each overwritten by the next one shown but
// leaving any stray text it wrote elsewhere.
const std::vector<std::string> earlier_names = {
    "AB\nCD\nEF\nGH", "\r\n\r\n\r\n", "\x1b[1;1H\x1b[2J", std::string(130, 'W'), std::string("\x1b" "c\n\n\n", 5),
};

void set_file_name(std::uint8_t* record, const std::string& name) {
    ASSERT_LT(name.size(), sample::file_name_width);
    record[0] = static_cast<std::uint8_t>(name.size());
    std::memcpy(record + 1, name.data(), name.size());
}

// A tree of three areas in the data folder whose last area is named
// `area_name`, with damaged names spread over its records.
sample::sample_bbs damaged_tree(const fs::path& root) {
    sample::sample_options options;
    options.areas = 3;
    options.files = 45;
    options.own_dir_areas = 0;
    options.empty_areas = 0;
    options.orphans = 4;
    options.seed = 8;
    sample::sample_bbs bbs = make_sample(root, options);

    sample::sample_area& area = bbs.areas.back();
    bytes dir = bbs.bytes_of(area.dir_file);
    const std::size_t records = dir.size() / sample::file_record_size;
    EXPECT_GT(records, earlier_names.size());
    for (std::size_t i = 0; i < earlier_names.size(); ++i)
        set_file_name(dir.data() + i * sample::file_record_size, earlier_names[i]);
    set_file_name(dir.data() + (records - 1) * sample::file_record_size, last_name);
    fs::remove(bbs.path_of(area.dir_file));
    bbs.files.erase(area.dir_file);

    bytes fbases = bbs.bytes_of(bbs.fbases_file);
    std::uint8_t* field =
        fbases.data() + (bbs.areas.size() - 1) * sample::area_record_size + sample::dir_name_offset;
    field[0] = static_cast<std::uint8_t>(area_name.size());
    std::memcpy(field + 1, area_name.data(), area_name.size());
    put_file(bbs, bbs.fbases_file, fbases);
    area.dir_name = area_name;
    area.dir_file = area.folder + "/" + area_name + ".DIR";
    area.old_file = area.folder + "/" + area_name + ".OLD";
    put_file(bbs, area.dir_file, dir);
    return bbs;
}

class damaged_names : public ::testing::TestWithParam<veltrask_build> {
protected:
    temp_dir temp;
};

TEST_P(damaged_names, keep_to_their_places_on_the_screen) {
    const sample::sample_bbs bbs = damaged_tree(temp.path() / "bbs");

    // The check ends with the scan's rows still standing.
    const pty_result check =
        run_veltrask(GetParam(), run_in(bbs.root).path(repair_host_path).arguments({"--check"}));
    const auto screen = screen_after(check);
    const std::string dump = screen_dump(*screen);
    EXPECT_TRUE(check.exited && check.exit_code == 1) << check.describe() << "\n" << dump;
    EXPECT_EQ(screen->scrolled_rows(), 0) << dump;
    EXPECT_EQ(screen->row_text(0), row_text(banner_text(GetParam().letter))) << dump;
    EXPECT_EQ(screen->row_text(2), row_text("")) << dump;
    EXPECT_EQ(screen->row_text(3), row_text("Area: " + area_name + " ")) << dump;
    EXPECT_EQ(screen->row_text(4), row_text("File: " + std::string(12 - last_name.size(), ' ') + last_name)) << dump;
    EXPECT_EQ(screen->row_attributes(4), row_attributes(0, 0x07).replace(0, 10, "0F0F0F0F0F")) << dump;
    EXPECT_EQ(screen->row_text(5), row_text("")) << dump;
    EXPECT_EQ(screen->row_text(6).substr(0, 16), "Files processed:") << dump;
    EXPECT_EQ(screen->row_text(8), row_text("")) << dump;
    const int verdict = row_containing(*screen, "A repair would change the files.");
    ASSERT_GE(verdict, 10) << dump;
    for (int row = verdict + 1; row < screen_rows; ++row) EXPECT_EQ(screen->row_text(row), row_text("")) << dump;
    EXPECT_EQ(screen->cursor_row(), verdict + 2) << dump;
    EXPECT_EQ(screen->cursor_column(), 0) << dump;

    // The repair shows the area's paths with their glyphs too, and its
    // final screen is the usual one.
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    const pty_result repair = run_repair(GetParam(), bbs);
    expect_complete_run(repair, bbs, expectation);
    expect_final_screen(*screen_after(repair), GetParam().letter, bbs, expectation);
}

INSTANTIATE_TEST_SUITE_P(builds, damaged_names, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
