// The directory search on Win32 (the cases of every platform are
// tests/file_services): the layer's own pattern match (not the system's,
// which also matches short 8.3 names) and the attribute mask.
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

class win32_directory_search : public win32_test {
protected:
    std::vector<std::string> found(const std::string& pattern, int attributes = 0) {
        std::vector<std::string> names;
        platform::search_record record;
        for (int result = platform::find_first_file(pattern.c_str(), attributes, &record); result == 0;
             result = platform::find_next_file(&record))
            names.push_back(record.name);
        EXPECT_EQ(record.handle, nullptr);  // a finished search holds nothing
        return names;
    }
};

TEST_F(win32_directory_search, the_pattern_and_the_mask_pick_the_entries) {
    for (const char* name : {"GENERAL.NEW", "games.new", "NOTES.NEWS", "GENERAL.DIR", "NEW"})
        write_file(name, "x");
    make_directory("UPLOAD.NEW");
    write_file("HIDDEN.NEW", "h");
    ASSERT_TRUE(SetFileAttributesA(path("HIDDEN.NEW").c_str(), FILE_ATTRIBUTE_HIDDEN));
    write_file("LOCKED.NEW", "r");
    make_read_only("LOCKED.NEW");

    EXPECT_EQ(found(root() + "\\*.NEW"), (std::vector<std::string>{"GENERAL.NEW", "LOCKED.NEW", "games.new"}));
    EXPECT_EQ(found(root() + "\\*.new", platform::attribute_hidden | platform::attribute_directory),
              (std::vector<std::string>{"GENERAL.NEW", "HIDDEN.NEW", "LOCKED.NEW", "UPLOAD.NEW", "games.new"}));
    EXPECT_EQ(found(root() + "\\G??????.*"), (std::vector<std::string>{"GENERAL.DIR", "GENERAL.NEW"}));
    EXPECT_EQ(found(root() + "\\*.*").size(), 6u);  // "NEW" too, as DOS finds it

    platform::search_record record;
    ASSERT_EQ(platform::find_first_file((root() + "\\LOCKED.*").c_str(), 0, &record), 0);
    EXPECT_EQ(record.attribute, platform::attribute_read_only | platform::attribute_archive);
    EXPECT_EQ(record.size, 1);
    EXPECT_GE(record.date >> 9, 2020 - 1980);  // written just now, in local time
    platform::find_close(&record);

    EXPECT_EQ(platform::find_first_file((root() + "\\*.ZIP").c_str(), 0, &record), 18);
    EXPECT_EQ(platform::find_first_file((root() + "\\NOWHERE\\*.NEW").c_str(), 0, &record), 3);
}

}  // namespace
}  // namespace win32_tests
