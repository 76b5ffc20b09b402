// rename_file and delete_file, on every platform: a rename never replaces a
// file, whatever its letter case, and spells the new name as given; a delete
// refuses a file that is missing, read-only, a directory or open here or in
// another process; the kinds and counts of a file's names; and syncs of
// several files by path.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_services.h"
#include "tests/file_services/file_services_fixture.h"

namespace file_services_tests {
namespace {

namespace fs = std::filesystem;

using file_names = file_services_test;

TEST_F(file_names, a_rename_never_replaces_a_file_in_any_letter_case) {
    write_file("EXTENDED.DAT", "live");
    write_file("extended.new", "new");
    for (const char* target : {"EXTENDED.DAT", "extended.dat", "Extended.Dat", "extended.new", "EXTENDED.NEW"}) {
        EXPECT_EQ(platform::rename_file(path("extended.new").c_str(), path(target).c_str()), -1) << target;
    }
    EXPECT_EQ(names_in(), (std::vector<std::string>{"EXTENDED.DAT", "extended.new"}));
    EXPECT_EQ(read_file("EXTENDED.DAT"), "live");
    EXPECT_EQ(read_file("extended.new"), "new");
    EXPECT_EQ(platform::rename_file(path("missing").c_str(), path("other").c_str()), -1);
    ASSERT_EQ(platform::rename_file(path("EXTENDED.DAT").c_str(), path("extended.old").c_str()), 0);
    ASSERT_EQ(platform::rename_file(path("extended.new").c_str(), path("EXTENDED.DAT").c_str()), 0);
    EXPECT_EQ(names_in(), (std::vector<std::string>{"EXTENDED.DAT", "extended.old"}));  // spelt as given
    EXPECT_EQ(read_file("EXTENDED.DAT"), "new");
}

// The old name is found in any letter case, through a mapped drive; the new
// one is spelt as given, in the folder as it is spelt on disk.
TEST_F(file_names, a_renamed_file_keeps_the_spelling_it_resolves_to) {
    make_directory("Data");
    write_file("Data/EXTENDED.DAT", "live");
    write_file("Data/extended.new", "fresh");
    set_env("VELTRASK_DRIVE_D", root().c_str());

    ASSERT_EQ(platform::rename_file("D:\\DATA\\EXTENDED.DAT", "D:\\DATA\\extended.old"), 0);
    ASSERT_EQ(platform::rename_file("D:\\DATA\\EXTENDED.NEW", "D:\\DATA\\EXTENDED.DAT"), 0);
    EXPECT_EQ(names_in("Data"), (std::vector<std::string>{"EXTENDED.DAT", "extended.old"}));
    EXPECT_EQ(read_file("Data/EXTENDED.DAT"), "fresh");
    EXPECT_EQ(read_file("Data/extended.old"), "live");
}

TEST_F(file_names, a_delete_refuses_a_file_missing_read_only_or_in_use) {
    make_directory("dir");
    write_file("read-only", "");
    make_read_only("read-only");
    write_file("busy", "busy");
    write_file("plain", "");

    EXPECT_EQ(platform::delete_file(path("missing").c_str()), -1);
    EXPECT_EQ(platform::delete_file(path("dir").c_str()), -1);
    EXPECT_EQ(platform::delete_file(path("read-only").c_str()), -1);

    for (const int sharing : {platform::deny_none, platform::deny_read_write}) {
        platform::stream* own = platform::open_shared(path("busy").c_str(), "rb", sharing);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(platform::delete_file(path("BUSY").c_str()), -1) << "open in this process, sharing " << sharing;
        platform::stream_close(own);
    }
    {
        holding_process other(hold::open_sharing, path("busy"));
        ASSERT_TRUE(other.holding());
        EXPECT_EQ(platform::delete_file(path("BUSY").c_str()), -1) << "open in another process";
    }
    EXPECT_EQ(read_file("busy"), "busy");

    EXPECT_EQ(platform::delete_file(path("BUSY").c_str()), 0);
    EXPECT_EQ(platform::delete_file(path("Plain").c_str()), 0);
    EXPECT_EQ(names_in(), (std::vector<std::string>{"dir", "read-only"}));
}

TEST_F(file_names, link_kinds_and_counts) {
    write_file("ONE.DIR", "1");
    write_file("TWO.DIR", "2");
    EXPECT_EQ(platform::link_kind_of(path("one.dir").c_str()), platform::link_single);
    fs::create_hard_link(path("TWO.DIR"), path("SECOND.DIR"));
    EXPECT_EQ(platform::link_kind_of(path("TWO.DIR").c_str()), platform::link_hard);
    EXPECT_EQ(platform::link_kind_of(path("none.dir").c_str()), -1);
    EXPECT_EQ(platform::link_count_of(path("one.dir").c_str()), 1);
    EXPECT_EQ(platform::link_count_of(path("second.dir").c_str()), 2);
    EXPECT_EQ(platform::link_count_of(path("none.dir").c_str()), -1);
    // The stamp with the kind, from one look: the one file_stamp_of gives.
    for (const char* name : {"one.dir", "SECOND.DIR"}) {
        platform::file_stamp alone, together;
        ASSERT_EQ(platform::file_stamp_of(path(name).c_str(), &alone), 0) << name;
        EXPECT_EQ(platform::file_stamp_and_link_kind_of(path(name).c_str(), &together),
                  platform::link_kind_of(path(name).c_str()))
            << name;
        EXPECT_EQ(together, alone) << name;
    }
    platform::file_stamp none;
    EXPECT_EQ(platform::file_stamp_and_link_kind_of(path("none.dir").c_str(), &none), -1);
    // Making a symbolic link on Windows needs a privilege that a test run may
    // not have, and wine 8 makes links that it cannot find again.
    std::error_code refused;
    fs::create_symlink(path("ONE.DIR"), path("LINK.DIR"), refused);
    if (!refused && fs::exists(fs::symlink_status(path("LINK.DIR")))) {
        EXPECT_EQ(platform::link_kind_of(path("LINK.DIR").c_str()), platform::link_symbolic);
    }
}

// More files than are flushed at once: every one is synced, and a list
// with missing files names the first of them, as not found.
TEST_F(file_names, syncing_several_files_names_the_first_that_failed) {
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "AREA" + std::to_string(i) + ".NEW";
        write_file(name, "records");
        paths.push_back(path(name));
    }
    std::vector<const char*> files;
    for (const std::string& file : paths) files.push_back(file.c_str());
    EXPECT_EQ(platform::sync_files(files.data(), files.size()), files.size());
    EXPECT_EQ(platform::sync_files(files.data(), 0), 0u);

    const std::string missing = path("GONE.NEW");
    files[9] = missing.c_str();
    files[5] = missing.c_str();
    EXPECT_EQ(platform::sync_files(files.data(), files.size()), 5u);
    EXPECT_EQ(platform::last_failure().cause, platform::failure_cause::not_found);
}

}  // namespace
}  // namespace file_services_tests
