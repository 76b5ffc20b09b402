// Names that are not spelled as on disk: a directory is listed once and its
// spellings are kept, they follow the layer's own changes, and any other
// change of the directory makes it be listed afresh.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::call;
using directory_spellings_test = platform_test;

std::string disk_name(const std::string& path) {
    char name[platform::search_name_size];
    return platform::disk_name_of(path.c_str(), name, sizeof name) == 0 ? name : "(none)";
}

TEST_F(directory_spellings_test, many_lookups_in_one_directory_list_it_once) {
    for (int i = 0; i < 50; ++i) write_file("AREA" + std::to_string(i) + ".DIR", "");
    const int listings_before = platform::posix::call_count(call::opendir);
    for (int i = 0; i < 50; ++i) {
        const std::string area = "area" + std::to_string(i);
        EXPECT_EQ(disk_name(path(area + ".dir")), "AREA" + std::to_string(i) + ".DIR");
        EXPECT_NE(platform::file_access(path(area + ".old").c_str(), platform::access_exists), 0);
    }
    EXPECT_EQ(platform::posix::call_count(call::opendir) - listings_before, 1);
}

TEST_F(directory_spellings_test, the_layers_own_changes_are_followed_without_a_listing) {
    write_file("GENERAL.DIR", "records");
    ASSERT_EQ(disk_name(path("general.dir")), "GENERAL.DIR");
    const int listings_before = platform::posix::call_count(call::opendir);

    platform::stream* created = platform::open_shared(path("General.New").c_str(), "wb", platform::deny_read_write);
    ASSERT_NE(created, nullptr);
    platform::stream_close(created);
    EXPECT_EQ(disk_name(path("GENERAL.NEW")), "General.New");
    ASSERT_EQ(platform::rename_file(path("general.dir").c_str(), path("General.Old").c_str()), 0);
    EXPECT_EQ(disk_name(path("GENERAL.OLD")), "General.Old");
    EXPECT_EQ(disk_name(path("GENERAL.DIR")), "GENERAL.DIR") << "gone: keeps the spelling given";
    ASSERT_EQ(platform::delete_file(path("general.old").c_str()), 0);
    EXPECT_NE(platform::file_access(path("GENERAL.OLD").c_str(), platform::access_exists), 0);

    EXPECT_EQ(platform::posix::call_count(call::opendir), listings_before);
    EXPECT_EQ(names_in(), (std::vector<std::string>{"General.New"}));
}

TEST_F(directory_spellings_test, a_change_made_by_another_program_is_seen) {
    write_file("GENERAL.DIR", "records");
    ASSERT_NE(platform::file_access(path("extended.dat").c_str(), platform::access_exists), 0);
    write_file("EXTENDED.DAT", "blocks");
    // The directory's modification time may not have moved within one
    // clock tick; another program's change is seen once it has.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, root().c_str(), times, 0), 0);
    EXPECT_EQ(platform::file_access(path("extended.dat").c_str(), platform::access_exists), 0);
    EXPECT_EQ(disk_name(path("extended.dat")), "EXTENDED.DAT");
}

}  // namespace
}  // namespace platform_tests
