// Runs that must stop before their first rename, end to end, in both
// builds: a write that fails part-way (RLIMIT_FSIZE, as on a full disk), a
// .DIR that is missing, read-only or held by another program, each with its
// reason on the row below, and a backup of an earlier run that cannot be
// deleted. Each leaves the tree exactly as
// it was: EXTENDED.DAT, every .DIR and every other file byte for byte, and
// nothing of the run's own (extended.new, .NEW files, the journal's draft),
// so a full disk is as full as the run found it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/lock_holder.h"
#include "tests/e2e/repair_checks.h"
#include "tests/fixture/run_fixture.h"
#include "tools/renegade_layout.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using sample::bytes;

const char not_replaced[] = "No file has been replaced.  Aborting...";

using run_fixture::small_bbs;

// The first area, in FBASES order, that is `own_dir` and non-empty, and not
// the first area scanned (so that earlier areas have left .NEW files).
const sample::sample_area* later_area(const sample::sample_bbs& bbs, bool own_dir) {
    for (std::size_t i = 1; i < bbs.areas.size(); ++i) {
        const sample::sample_area& area = bbs.areas[i];
        if (area.own_dir == own_dir && !bbs.bytes_of(area.dir_file).empty()) return &area;
    }
    return nullptr;
}

pty_result run_with_file_size_limit(const veltrask_build& build, const sample::sample_bbs& bbs, std::uint64_t limit) {
    pty_options options;
    options.program = build.program;
    options.cwd = bbs.root;
    options.environment = base_environment();
    options.environment.push_back(std::string("PATH=") + repair_host_path);
    options.file_size_limit = limit;
    return pty_run(options);
}

// The messages from row 11 on, as the build shows them: the DOS build cuts
// a message at its format limit (expect_messages), the OS/2 build at the
// screen's edge, a character later.
void expect_failure_messages(const vterm_screen& screen, const std::vector<std::string>& messages, int cursor_row,
                             const veltrask_build& build) {
    if (build.letter == 'D') {
        expect_messages(screen, messages, cursor_row);
        return;
    }
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(screen.row_text(10 + static_cast<int>(i)).rfind(messages[i].substr(0, 79), 0), 0u)
            << screen_dump(screen);
}

class repair_faults : public ::testing::TestWithParam<veltrask_build> {
protected:
    fs::path case_root(std::size_t index) const { return temp.path() / ("bbs" + std::to_string(index)); }

    temp_dir temp;
};

TEST_P(repair_faults, a_write_that_fails_part_way_replaces_nothing) {
    struct write_case {
        const char* name;
        // Prepares the tree and gives the file whose write must fail and the
        // file size limit that makes it fail.
        std::function<std::pair<std::string, std::uint64_t>(sample::sample_bbs&)> prepare;
    };
    const write_case cases[] = {
        {"extended.new outgrows the limit",
         [](sample::sample_bbs& bbs) {
             std::size_t largest_dir = 0;
             for (const sample::sample_area& area : bbs.areas)
                 largest_dir = std::max(largest_dir, bbs.bytes_of(area.dir_file).size());
             const std::size_t extended_new = sample::expect_repair(bbs).extended.size();
             // Above every .NEW, below what extended.new reaches.
             EXPECT_LT(largest_dir + 1000, extended_new);
             return std::pair(bbs.data_dir_string + "extended.new", std::uint64_t{(largest_dir + extended_new) / 2});
         }},
        {"the first area's .NEW outgrows the limit",
         [](sample::sample_bbs& bbs) {
             // The first area scanned gets forty records without descriptions,
             // so extended.new is still empty while its .NEW is written.
             const sample::sample_area* first = nullptr;
             for (const sample::sample_area& area : bbs.areas)
                 if (first == nullptr && !bbs.bytes_of(area.dir_file).empty()) first = &area;
             const bytes& old_dir = bbs.bytes_of(first->dir_file);
             bytes dir;
             for (std::size_t r = 0; r < 40; ++r) {
                 const std::size_t at = r % (old_dir.size() / sample::file_record_size) * sample::file_record_size;
                 dir.insert(dir.end(), old_dir.begin() + static_cast<std::ptrdiff_t>(at),
                            old_dir.begin() + static_cast<std::ptrdiff_t>(at + sample::file_record_size));
                 sample::write_le32(dir.data() + r * sample::file_record_size + sample::desc_index_offset,
                                    sample::no_description);
             }
             put_file(bbs, first->dir_file, dir);
             return std::pair(area_path(bbs, *first, ".NEW"), std::uint64_t{dir.size() / 2});
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const write_case& c = cases[i];
        SCOPED_TRACE(c.name);
        sample::sample_bbs bbs = make_sample(case_root(i), small_bbs());
        const auto [failing_file, limit] = c.prepare(bbs);

        const pty_result result = run_with_file_size_limit(GetParam(), bbs, limit);

        const auto screen = screen_after(result);
        // The file size limit makes the write fail with EFBIG.
        expect_failure_messages(*screen, {"Error writing \"" + failing_file + "\".", reason::too_large, not_replaced},
                                14, GetParam());
        EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << screen_dump(*screen);
        expect_originals_untouched(bbs);
    }
}

TEST_P(repair_faults, a_dir_that_cannot_be_opened_ends_with_5_and_changes_nothing) {
    enum class fault { missing, read_only, held };
    struct open_case {
        const char* name;
        bool own_dir;
        fault kind;
        const char* reason;
    };
    const open_case cases[] = {
        {"missing in the data folder", false, fault::missing, reason::missing_dir},
        {"missing in its own folder", true, fault::missing, reason::missing_dir},
        {"read-only", false, fault::read_only, reason::access_denied},
        {"held by another program", true, fault::held, reason::in_use},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const open_case& c = cases[i];
        SCOPED_TRACE(c.name);
        sample::sample_bbs bbs = make_sample(case_root(i), small_bbs());
        const sample::sample_area* area = later_area(bbs, c.own_dir);
        ASSERT_NE(area, nullptr);
        const fs::path dir = bbs.path_of(area->dir_file);
        if (c.kind == fault::read_only) {
            fs::permissions(dir, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        } else if (c.kind == fault::missing) {
            fs::remove(dir);
            bbs.files.erase(area->dir_file);
        }

        pty_result result;
        if (c.kind == fault::held) {
            const lock_holder holder(dir, LOCK_SH);
            result = run_repair(GetParam(), bbs);
        } else {
            result = run_repair(GetParam(), bbs);
        }

        const auto screen = screen_after(result);
        EXPECT_EQ(screen->row_text(3), row_text("Area: " + area->dir_name)) << screen_dump(*screen);
        expect_failure_messages(*screen, {error_opening(area_path(bbs, *area, ".DIR")), c.reason}, 12, GetParam());
        EXPECT_TRUE(result.exited && result.exit_code == 5) << result.describe();
        expect_originals_untouched(bbs);
    }
}

TEST_P(repair_faults, a_backup_that_cannot_be_deleted_ends_with_255_before_any_rename) {
    struct backup_case {
        const char* name;
        bool extended;  // extended.old, else an area's .OLD
        bool own_dir;
    };
    const backup_case cases[] = {
        {"extended.old", true, false},
        {"an area's .OLD in the data folder", false, false},
        {"an own-directory area's .OLD", false, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const backup_case& c = cases[i];
        SCOPED_TRACE(c.name);
        sample::sample_bbs bbs = make_sample(case_root(i), small_bbs());
        const sample::sample_area* area = later_area(bbs, c.own_dir);
        ASSERT_NE(area, nullptr);
        // A folder in the backup's place, with a file in it: no delete removes it.
        const std::string backup = c.extended ? bbs.extended_old_file : area->old_file;
        put_file(bbs, backup + "/KEEP.TXT", bytes{'k', 'e', 'e', 'p'});
        const std::string backup_path =
            c.extended ? bbs.data_dir_string + "extended.old" : area_path(bbs, *area, ".OLD");
        const pty_result result = run_repair(GetParam(), bbs);

        // No rename was tried, so none is said to have failed.
        const auto screen = screen_after(result);
        expect_failure_messages(*screen,
                                {"Renaming files...", "Cannot delete the old backup \"" + backup_path + "\"",
                                 "No file has been replaced.  Aborting..."},
                                14, GetParam());
        EXPECT_LT(row_containing(*screen, "Unable to rename"), 0) << screen_dump(*screen);
        EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe();
        expect_originals_untouched(bbs);
    }
}

INSTANTIATE_TEST_SUITE_P(builds, repair_faults, ::testing::ValuesIn(veltrask_builds),
                         [](const ::testing::TestParamInfo<veltrask_build>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
