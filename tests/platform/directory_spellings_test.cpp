// Names that are not spelled as on disk: a directory is listed once and its
// spellings are kept, they follow the layer's own changes, and any other
// change of the directory makes it be listed afresh.
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <stdio.h>
#include <strings.h>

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

// A stand-in for the SMB client over a server that ignores case: lstat of
// any spelling finds the file, and a spelling once looked up stays cached
// for a while, so it still "exists" after the file was renamed away under
// another spelling. A rename moves the cached entry of its own spelling only.
std::map<std::string, struct stat> client_cache;

std::string server_spelling(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = path.substr(0, slash);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return {};
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, path.c_str() + slash + 1) == 0) found = directory + "/" + entry->d_name;
    }
    closedir(listing);
    return found;
}

int client_lstat(const char* path, struct stat* info) {
    if (const auto cached = client_cache.find(path); cached != client_cache.end()) {
        *info = cached->second;
        return 0;
    }
    const std::string on_server = server_spelling(path);
    if (on_server.empty() || lstat(on_server.c_str(), info) != 0) {
        errno = ENOENT;
        return -1;
    }
    client_cache[path] = *info;
    return 0;
}

int client_rename(const char* from, const char* to, unsigned flags) {
    const std::string from_on_server = server_spelling(from);
    if (from_on_server.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (!server_spelling(to).empty()) {
        errno = EEXIST;
        return -1;
    }
    if (platform::posix::real_rename(from_on_server.c_str(), to, flags) != 0) return -1;
    client_cache.erase(from);
    client_cache.erase(to);
    return 0;
}

struct case_blind_share_test : platform_test {
    void SetUp() override {
        platform_test::SetUp();
        client_cache.clear();
        write_file("EXTENDED.DAT", "live");
        write_file("extended.new", "fresh");
        platform::posix::syscalls().lstat = client_lstat;
        platform::posix::syscalls().rename = client_rename;
    }
    bool renamed(const std::string& from, const std::string& to) {
        return platform::rename_file(path(from).c_str(), path(to).c_str()) == 0;
    }
};

TEST_F(case_blind_share_test, a_swap_and_its_undo_keep_the_spelling_on_disk) {
    // The run opens the file under its own spelling first.
    ASSERT_EQ(platform::file_access(path("extended.dat").c_str(), platform::access_exists), 0);
    const std::string live = disk_name(path("extended.dat"));
    EXPECT_EQ(live, "EXTENDED.DAT");

    ASSERT_TRUE(renamed(live, "extended.old"));
    ASSERT_TRUE(renamed("extended.new", live));
    EXPECT_EQ(names_in(), (std::vector<std::string>{"EXTENDED.DAT", "extended.old"}));
    EXPECT_EQ(read_file("EXTENDED.DAT"), "fresh");

    ASSERT_TRUE(renamed(live, "extended.new"));
    ASSERT_TRUE(renamed("extended.old", live));
    EXPECT_EQ(names_in(), (std::vector<std::string>{"EXTENDED.DAT", "extended.new"}));
    EXPECT_EQ(read_file("EXTENDED.DAT"), "live");
}

TEST_F(case_blind_share_test, a_stale_entry_of_a_name_renamed_away_takes_no_name) {
    ASSERT_EQ(disk_name(path("EXTENDED.DAT")), "EXTENDED.DAT");
    ASSERT_TRUE(renamed("extended.dat", "extended.old"));
    EXPECT_TRUE(renamed("extended.new", "EXTENDED.DAT"));
    EXPECT_EQ(names_in(), (std::vector<std::string>{"EXTENDED.DAT", "extended.old"}));
    EXPECT_FALSE(renamed("extended.old", "extended.dat")) << "a name the listing holds stays taken";
}

}  // namespace
}  // namespace platform_tests
