// The directory search on POSIX (the cases of every platform are
// tests/file_services): each file handed out once while files are renamed
// and made, a dot file hidden, and the record's fields from stat.
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_services.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using posix_directory_search = platform_test;

// Of the entries made here three are handed out. SUB.NEW is a directory and the mask is 0,
// TEXT.DIR does not match, .HIDDEN.NEW is hidden, and NEW lacks the dot that the pattern asks for.
TEST_F(posix_directory_search, each_file_found_once_while_files_are_renamed) {
    make_directory("AREA");
    make_directory("AREA/SUB.NEW");
    for (const char* name : {"GAMES.NEW", "utils.new", "Misc.NeW", "TEXT.DIR", ".HIDDEN.NEW", "NEW"}) {
        write_file(std::string("AREA/") + name, name);
    }
    set_env("VELTRASK_DRIVE_D", root().c_str());

    std::vector<std::string> found;
    platform::search_record record;
    for (int done = platform::find_first_file("D:\\area\\*.NEW", 0, &record); done == 0;
         done = platform::find_next_file(&record)) {
        found.push_back(record.name);
        // Rename to a name that sorts both before and after the rest, as the
        // file replacement does with each .NEW it finds.
        const std::string stem = std::string(record.name).substr(0, std::string(record.name).size() - 4);
        // The stem is the name less its last four characters, so GAMES.NEW becomes GAMES.DIR and
        // drops out of the pattern while the search is still running.
        ASSERT_EQ(platform::rename_file(("D:\\AREA\\" + std::string(record.name)).c_str(),
                                        ("D:\\AREA\\" + stem + ".DIR").c_str()),
                  0);
        // GAMES2.NEW matches the pattern too. A search that picked up new files would find it,
        // make GAMES22.NEW, and so go on.
        const std::string extra = "D:\\AREA\\" + stem + "2.NEW";
        platform::stream* s = platform::open_shared(extra.c_str(), "wb", platform::deny_none);
        ASSERT_NE(s, nullptr) << "a file made during the search is not found by it";
        platform::stream_close(s);
        // Stops such a runaway search at eleven names, so that the test fails on the comparison
        // below instead of looping.
        if (found.size() > 10) break;
    }
    EXPECT_EQ(found, (std::vector<std::string>{"GAMES.NEW", "Misc.NeW", "utils.new"}));
    EXPECT_EQ(record.handle, nullptr) << "a finished search frees itself";
    EXPECT_NE(platform::find_next_file(&record), 0);
}

TEST_F(posix_directory_search, record_fields_and_attribute_mask) {
    write_file("PLAIN.NEW", "12345");
    write_file("LOCKED.NEW", "");
    make_read_only("LOCKED.NEW");
    write_file(".SECRET.NEW", "");

    // tm counts years from 1900 and months from 0. The -1 leaves it to mktime to work out whether
    // summer time applies, so that 13:45:31 stays the local wall clock time.
    std::tm local{};
    local.tm_year = 2004 - 1900;
    local.tm_mon = 6 - 1;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path("PLAIN.NEW").c_str(), times, 0), 0);

    platform::search_record record;
    const std::string pattern = root() + "/*.new";
    ASSERT_EQ(platform::find_first_file(pattern.c_str(), 0, &record), 0);
    EXPECT_STREQ(record.name, "LOCKED.NEW");
    // The read-only bit follows from the file's missing write permission, and the archive bit is
    // expected on each of the three files here.
    EXPECT_EQ(record.attribute, platform::attribute_read_only | platform::attribute_archive);
    ASSERT_EQ(platform::find_next_file(&record), 0);
    EXPECT_STREQ(record.name, "PLAIN.NEW");
    EXPECT_EQ(record.attribute, platform::attribute_archive);
    EXPECT_EQ(record.size, 5);
    // The year counts from 1980 above bit 9, the month sits above bit 5 and the day below: 24 *
    // 512 + 6 * 32 + 15 = 12495.
    EXPECT_EQ(record.date, ((2004 - 1980) << 9) | (6 << 5) | 15);
    // Seconds are kept in steps of two, so 31 is stored as 15 and the odd second is lost: 13 *
    // 2048 + 45 * 32 + 15 = 28079.
    EXPECT_EQ(record.time, (13 << 11) | (45 << 5) | (31 / 2));
    EXPECT_NE(platform::find_next_file(&record), 0) << "hidden files need the hidden bit";

    // The hidden bit adds hidden files to the plain ones. The dot name comes first because a dot
    // sorts before the letters.
    ASSERT_EQ(platform::find_first_file(pattern.c_str(), platform::attribute_hidden, &record), 0);
    EXPECT_STREQ(record.name, ".SECRET.NEW");
    EXPECT_EQ(record.attribute, platform::attribute_hidden | platform::attribute_archive);
    // This search is given up with entries left, so it has to be closed by hand. The second close
    // meets a null handle and must do nothing.
    platform::find_close(&record);
    EXPECT_EQ(record.handle, nullptr);
    platform::find_close(&record);
}

}  // namespace
}  // namespace platform_tests
