// The directory search on Win32: the layer's own pattern match (not the
// system's, which also matches short 8.3 names), the attribute mask, and a
// snapshot that renames do not disturb.
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

class directory_search_test : public win32_test {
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

TEST_F(directory_search_test, the_pattern_and_the_mask_pick_the_entries) {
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

TEST_F(directory_search_test, renames_during_the_search_neither_skip_nor_repeat) {
    make_directory("DATA");
    for (const char* name : {"A.NEW", "B.NEW", "C.NEW"}) write_file(std::string("DATA\\") + name, name);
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

}  // namespace
}  // namespace win32_tests
