// The undo of the last repair, both builds, end to end: it gives back the
// tree before the repair byte for byte, a second undo touches nothing, and
// a repair after it gives the repaired tree again; --check says all along
// whether the undo can be made; a second repair replaces nothing, so the
// undo still works after it; and a board changed since the repair, or
// missing a backup, is refused with nothing touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/undo_checks.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

pty_result run_check(const veltrask_build& build, const sample::sample_bbs& bbs) {
    return run_veltrask(build, run_in(bbs.root).path(repair_host_path).arguments({"--check"}));
}

// As the screen shows a message: cut at its 79 characters.
std::string shown(const std::string& message) { return message.substr(0, 79); }

bool shows(const pty_result& result, const std::string& text) {
    return row_containing(*screen_after(result), shown(text)) >= 0;
}

class undo_run : public ::testing::TestWithParam<veltrask_build> {
protected:
    undo_run()
        : bbs_(make_sample(temp_.path() / "bbs", small_tree_options(21))), expectation_(sample::expect_repair(bbs_)) {}

    // The board repaired, as the undo finds it.
    void repair() {
        expect_complete_run(run_repair(GetParam(), bbs_), bbs_, expectation_);
        bbs_.files = expectation_.tree_after;
    }

    temp_dir temp_;
    sample::sample_bbs bbs_;
    const sample::repair_expectation expectation_;
};

TEST_P(undo_run, gives_back_the_tree_before_the_repair_and_a_second_undo_touches_nothing) {
    const sample::file_tree before = bbs_.files;
    repair();
    const pty_result check = run_check(GetParam(), bbs_);
    EXPECT_TRUE(shows(check, "The last repair can be undone (veltrask --undo).")) << screen_dump(*screen_after(check));

    const pty_result undo = run_undo(GetParam(), bbs_);
    const auto screen = screen_after(undo);
    ASSERT_TRUE(undo.exited && undo.exit_code == 0) << undo.describe() << "\n" << screen_dump(*screen);
    const long swapped = std::count_if(bbs_.areas.begin(), bbs_.areas.end(),
                                       [](const sample::sample_area& area) { return area.records > 0; });
    EXPECT_EQ(screen->row_text(10), row_text("The last repair was undone: " + std::to_string(swapped) +
                                             " areas and EXTENDED.DAT put back."))
        << screen_dump(*screen);
    EXPECT_EQ(screen->row_text(0), row_text(banner_text(GetParam().letter)));
    const sample::file_tree undone = read_tree(bbs_.root);
    EXPECT_THAT(tree_differences(undone_tree(bbs_, expectation_.tree_after), undone), IsEmpty());
    // Every live file is as before the repair; the backups are the repaired files.
    for (const auto& [path, content] : before) {
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".OLD") == 0) continue;
        if (path == bbs_.extended_old_file) continue;
        EXPECT_TRUE(undone.count(path) == 1 && undone.at(path) == content) << path;
    }

    const pty_result again = run_undo(GetParam(), bbs_);
    EXPECT_TRUE(again.exited && again.exit_code == 255) << again.describe();
    EXPECT_TRUE(shows(again, nothing_to_undo_line)) << screen_dump(*screen_after(again));
    EXPECT_TRUE(shows(again, "Nothing was touched.  Aborting...")) << screen_dump(*screen_after(again));
    EXPECT_THAT(tree_differences(undone, read_tree(bbs_.root)), IsEmpty());
    EXPECT_TRUE(shows(run_check(GetParam(), bbs_), nothing_to_undo_line));

    const pty_result repair_again = run_repair(GetParam(), bbs_);
    EXPECT_TRUE(repair_again.exited && repair_again.exit_code == 0) << repair_again.describe();
    EXPECT_THAT(tree_differences(expectation_.tree_after, read_tree(bbs_.root)), IsEmpty());
}

// A repair of the board a repair has just made would write what the live
// files hold: it replaces nothing, so the first repair's backups stay, and
// the undo can still put the board back as it was before it.
TEST_P(undo_run, a_second_repair_replaces_nothing_and_the_undo_still_works_after_it) {
    repair();
    const pty_result again = run_repair(GetParam(), bbs_);
    const auto screen = screen_after(again);
    EXPECT_TRUE(again.exited && again.exit_code == 0) << again.describe() << "\n" << screen_dump(*screen);
    EXPECT_EQ(screen->row_text(10), row_text(nothing_needed_repair_line)) << screen_dump(*screen);
    EXPECT_EQ(screen->row_text(6).rfind("Files processed:", 0), 0u) << screen_dump(*screen);
    // Every file as the first repair left it, the backups too, and nothing of
    // the second run's own left behind.
    EXPECT_THAT(tree_differences(expectation_.tree_after, read_tree(bbs_.root)), IsEmpty());

    const pty_result undo = run_undo(GetParam(), bbs_);
    EXPECT_TRUE(undo.exited && undo.exit_code == 0) << undo.describe() << "\n" << screen_dump(*screen_after(undo));
    EXPECT_THAT(tree_differences(undone_tree(bbs_, expectation_.tree_after), read_tree(bbs_.root)), IsEmpty());
}

// The first character byte of the first empty line (after a block's first)
// in `extended`; 0 when no block has one.
std::size_t first_empty_line_character(const sample::bytes& extended, int lines_per_desc) {
    const std::size_t size = sample::block_size(lines_per_desc);
    for (std::size_t block = 0; block + size <= extended.size(); block += size)
        for (int line = 1; line < lines_per_desc; ++line) {
            const std::size_t at = block + static_cast<std::size_t>(line) * sample::description_line_size;
            if (extended[at] == 0) return at + 1;
        }
    return 0;
}

// One block of the repaired EXTENDED.DAT given a byte after its first empty
// line: the cleaning changes it, so the repair swaps again.
TEST_P(undo_run, a_repaired_board_with_one_dirty_block_is_repaired_again) {
    repair();
    const sample::bytes clean = bbs_.bytes_of(bbs_.extended_file);
    sample::bytes dirty = clean;
    const std::size_t dirty_at = first_empty_line_character(clean, bbs_.lines_per_desc);
    ASSERT_NE(dirty_at, 0u) << "no block with an empty line";
    dirty[dirty_at] = 'x';
    put_file(bbs_, bbs_.extended_file, dirty);

    const pty_result again = run_repair(GetParam(), bbs_);
    const auto screen = screen_after(again);
    EXPECT_TRUE(again.exited && again.exit_code == 0) << again.describe() << "\n" << screen_dump(*screen);
    EXPECT_LT(row_containing(*screen, nothing_needed_repair_line), 0) << screen_dump(*screen);
    const sample::file_tree after = read_tree(bbs_.root);
    EXPECT_TRUE(after.at(bbs_.extended_file) == clean);
    EXPECT_TRUE(after.at(bbs_.extended_old_file) == dirty);
}

// A .DIR that two areas name (the second in another letter case, or through
// a drive letter) is scanned once: the repair makes what it makes of the
// board without the second area, each block once, and shows its figures;
// the check after it finds nothing to change, and lists the second area;
// the undo puts the board back.
TEST_P(undo_run, a_dir_that_two_areas_name_is_repaired_once_checks_clean_and_is_undone) {
    struct naming_case {
        const char* name;
        const char* folder;
        bool through_drive;
    };
    for (const naming_case& c :
         {naming_case{"in another letter case", "case", false}, naming_case{"through a drive letter", "drive", true}}) {
        SCOPED_TRACE(c.name);
        sample::sample_bbs bbs = make_sample(temp_.path() / c.folder, small_tree_options(23));
        const sample::repair_expectation alone = sample::expect_repair(bbs);
        std::size_t named = 0;
        while (bbs.areas[named].own_dir || bbs.areas[named].records == 0) ++named;
        std::string lower = bbs.areas[named].dir_name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        add_area_naming(bbs, named, lower, c.through_drive ? "X:\\" + bbs.data_folder + "\\" : "");
        const std::string drive = "VELTRASK_DRIVE_X=" + bbs.root.string();
        const auto request = [&](std::vector<std::string> arguments) {
            return run_in(bbs.root).path(repair_host_path).environment(drive).arguments(std::move(arguments));
        };
        sample::file_tree repaired = alone.tree_after;
        repaired[bbs.fbases_file] = bbs.bytes_of(bbs.fbases_file);

        const pty_result repair = run_veltrask(GetParam(), request({}));
        const auto repair_screen = screen_after(repair);
        ASSERT_TRUE(repair.exited && repair.exit_code == 0) << repair.describe() << "\n" << screen_dump(*repair_screen);
        EXPECT_THAT(tree_differences(repaired, read_tree(bbs.root)), IsEmpty());
        const std::string removed = std::to_string(alone.removed);
        EXPECT_EQ(repair_screen->row_text(9),
                  row_text("Old descriptions removed: " + std::string(7 - removed.size(), ' ') + removed))
            << screen_dump(*repair_screen);

        const fs::path list = temp_.path() / "findings.txt";
        const pty_result check = run_veltrask(GetParam(), request({"--check", "--list"}).stdout_to(list));
        EXPECT_TRUE(check.exited && check.exit_code == 0) << check.describe() << "\n" << screen_dump(*screen_after(check));
        EXPECT_TRUE(shows(check, "A repair would change nothing.")) << screen_dump(*screen_after(check));
        const sample::bytes listed = read_bytes(list);
        const std::string second_area = std::to_string(bbs.areas.size() + 1);
        EXPECT_THAT(std::string(listed.begin(), listed.end()),
                    ::testing::HasSubstr("\n" + second_area + "\t"))
            << "the second area is listed";
        EXPECT_THAT(std::string(listed.begin(), listed.end()),
                    ::testing::HasSubstr("\t\tdir-shared\tarea " + std::to_string(named + 1) + "\n"));

        const pty_result undo = run_veltrask(GetParam(), request({"--undo"}));
        EXPECT_TRUE(undo.exited && undo.exit_code == 0) << undo.describe() << "\n" << screen_dump(*screen_after(undo));
        EXPECT_THAT(tree_differences(undone_tree(bbs, repaired), read_tree(bbs.root)), IsEmpty());
    }
}

// One byte of a file flipped.
void flip_byte(sample::sample_bbs& bbs, const std::string& relative, std::size_t at) {
    sample::bytes content = bbs.bytes_of(relative);
    content.at(at) ^= 0x01;
    put_file(bbs, relative, content);
}

TEST_P(undo_run, is_refused_with_nothing_touched_after_a_change_since_the_repair_or_without_a_backup) {
    repair();
    const sample::sample_area& area = *std::find_if(bbs_.areas.begin(), bbs_.areas.end(),
                                                    [](const sample::sample_area& a) { return a.records > 1; });
    const std::string extended_shown = bbs_.data_dir_string + "extended.dat";
    const std::string changed = "The board has changed since the last repair:";
    struct refusal_case {
        const char* name;
        std::function<void(sample::sample_bbs&)> change;
        std::vector<std::string> messages;  // shown, in order, from row 11
    };
    const refusal_case cases[] = {
        {"a byte of a .DIR record changed",
         [&](sample::sample_bbs& bbs) { flip_byte(bbs, area.dir_file, sample::file_record_size + 20); },
         {changed, "\"" + area_path(bbs_, area, ".DIR") + "\" is not what a repair of its backup makes."}},
        {"a description in EXTENDED.DAT changed",
         [&](sample::sample_bbs& bbs) { flip_byte(bbs, bbs.extended_file, 3); },
         {changed, "\"" + extended_shown + "\" is not what a repair of its backup makes."}},
        {"a description added to EXTENDED.DAT",
         [&](sample::sample_bbs& bbs) {
             sample::bytes content = bbs.bytes_of(bbs.extended_file);
             content.resize(content.size() + sample::block_size(bbs.lines_per_desc), 0x41);
             put_file(bbs, bbs.extended_file, content);
         },
         {changed, "\"" + extended_shown + "\" is not what a repair of its backup makes."}},
        // Their blocks come in another order now. (Moving an empty area
        // changes nothing that a repair makes, and is no change for the undo.)
        {"two areas with records swapped in FBASES.DAT",
         [&](sample::sample_bbs& bbs) {
             std::vector<std::size_t> with_records;
             for (std::size_t i = 0; i < bbs.areas.size(); ++i)
                 if (bbs.areas[i].records > 0) with_records.push_back(i * sample::area_record_size);
             sample::bytes content = bbs.bytes_of(bbs.fbases_file);
             std::swap_ranges(content.begin() + static_cast<long>(with_records.at(0)),
                              content.begin() + static_cast<long>(with_records.at(0) + sample::area_record_size),
                              content.begin() + static_cast<long>(with_records.at(1)));
             put_file(bbs, bbs.fbases_file, content);
         },
         {changed}},
        {"a .OLD missing",
         [&](sample::sample_bbs& bbs) {
             fs::remove(bbs.path_of(area.old_file));
             bbs.files.erase(area.old_file);
         },
         {"The last repair cannot be undone: \"" + area_path(bbs_, area, ".OLD") + "\" is missing."}},
        {"a .OLD that is a symbolic link",
         [&](sample::sample_bbs& bbs) {
             const fs::path old = bbs.path_of(area.old_file);
             fs::rename(old, old.string() + "-saved");
             fs::create_symlink(old.filename().string() + "-saved", old);
         },
         {"\"" + area_path(bbs_, area, ".OLD") + "\" is a symbolic link.",
          "Putting it back would put a link in the live file's place: give it one plain name."}},
        {"extended.old missing",
         [&](sample::sample_bbs& bbs) {
             fs::remove(bbs.path_of(bbs.extended_old_file));
             bbs.files.erase(bbs.extended_old_file);
         },
         {"The last repair cannot be undone: \"" + bbs_.data_dir_string + "extended.old\" is missing."}},
    };
    const sample::file_tree repaired = bbs_.files;
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, content] : repaired) write_bytes(bbs_.path_of(path), content);
        sample::sample_bbs board = bbs_;
        c.change(board);
        const sample::file_tree changed_tree = read_tree(board.root);

        const pty_result undo = run_undo(GetParam(), board);
        const auto screen = screen_after(undo);
        EXPECT_TRUE(undo.exited && undo.exit_code == 255) << undo.describe() << "\n" << screen_dump(*screen);
        // Each row as the build cuts it: the DOS build at 79 characters.
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(screen->row_text(10 + static_cast<int>(i)).rfind(shown(c.messages[i]), 0), 0u)
                << screen_dump(*screen);
        EXPECT_GE(row_containing(*screen, "Nothing was touched.  Aborting..."), 0) << screen_dump(*screen);
        EXPECT_THAT(tree_differences(changed_tree, read_tree(board.root)), IsEmpty());
        const pty_result check = run_check(GetParam(), board);
        EXPECT_TRUE(shows(check, "The last repair cannot be undone:") || shows(check, changed))
            << screen_dump(*screen_after(check));
        // Put back for the next case.
        for (const auto& [path, content] : changed_tree) fs::remove(board.path_of(path));
    }
}

INSTANTIATE_TEST_SUITE_P(builds, undo_run, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
