// The directory search, on every platform: a snapshot taken at its start,
// which renames during the search neither skip nor repeat, and the searches
// that find nothing.
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "tests/file_services/file_services_fixture.h"

namespace file_services_tests {
namespace {

using directory_search = file_services_test;

// Each file found is renamed before the next step of the search. The new names, such as A.NEW.NEW,
// still end in .NEW, so a search that read the directory as it went along could meet them again
// and the list would grow past three names.
TEST_F(directory_search, renames_during_the_search_neither_skip_nor_repeat) {
    make_directory("DATA");
    for (const char* name : {"A.NEW", "B.NEW", "C.NEW"}) write_file(std::string("DATA/") + name, name);
    // Maps drive D to the test's directory, so the DOS paths below reach DATA there.
    set_env("VELTRASK_DRIVE_D", root().c_str());
    std::vector<std::string> seen;
    platform::search_record record;
    for (int result = platform::find_first_file("D:\\DATA\\*.NEW", 0, &record); result == 0;
         result = platform::find_next_file(&record)) {
        seen.push_back(record.name);
        const std::string from = "D:\\DATA\\" + std::string(record.name);
        ASSERT_EQ(platform::rename_file(from.c_str(), (from + ".NEW").c_str()), 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A.NEW", "B.NEW", "C.NEW"}));
}

TEST_F(directory_search, nothing_to_find) {
    // A mapping of Q inherited from the environment would give the last search a directory to look
    // in.
    set_env("VELTRASK_DRIVE_Q", nullptr);
    platform::search_record record;
    EXPECT_NE(platform::find_first_file(path("*.NEW").c_str(), 0, &record), 0);
    EXPECT_NE(platform::find_first_file(path("missing/*.NEW").c_str(), 0, &record), 0);
    EXPECT_NE(platform::find_first_file("Q:\\*.NEW", 0, &record), 0);
    // A search that finds nothing leaves no handle in the record.
    EXPECT_EQ(record.handle, nullptr);

    write_file("ONE.NEW", "");
    change_directory(root());
    ASSERT_EQ(platform::find_first_file("*.NEW", 0, &record), 0) << "no directory part: the current one";
    EXPECT_STREQ(record.name, "ONE.NEW");
    // The record still carries the search for *.NEW, which was not run to its end. Starting
    // another with it must let that one go, even though the new one finds nothing.
    EXPECT_NE(platform::find_first_file("*.DIR", 0, &record), 0) << "a new search drops the old one";
    EXPECT_EQ(record.handle, nullptr);
}

}  // namespace
}  // namespace file_services_tests
