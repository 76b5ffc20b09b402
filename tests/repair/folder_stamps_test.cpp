// A folder's stamp is kept for the next file of the same folder only: a file
// of another folder, even one whose path is as long, gets that folder's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "repair/io/folder_stamps.h"

namespace repair {
namespace {

namespace fs = std::filesystem;

TEST(folder_stamps, each_file_gets_the_stamp_of_its_own_folder) {
    const fs::path root = fs::temp_directory_path() / ("folder_stamps_" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* folder : {"AREAS/A", "AREAS/B"}) fs::create_directories(root / folder);
    const auto stamp_of_folder = [&](const char* folder) {
        platform::file_stamp stamp;
        EXPECT_EQ(platform::file_stamp_of((root / folder).string().c_str(), &stamp), 0);
        return stamp;
    };
    const platform::file_stamp a = stamp_of_folder("AREAS/A"), b = stamp_of_folder("AREAS/B");
    ASSERT_NE(a, b);

    folder_stamps kept;
    const struct {
        const char* file;
        platform::file_stamp expected;
    } cases[] = {
        {"AREAS/A/ONE.DIR", a}, {"AREAS/A/TWO.DIR", a}, {"AREAS/B/ONE.DIR", b}, {"AREAS/A/ONE.DIR", a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        path_buffer path;
        join_path(path, {(root / c.file).string().c_str()});
        platform::file_stamp stamp;
        stamp_folder_of(kept, path, stamp);
        EXPECT_EQ(stamp.device, c.expected.device);
        EXPECT_EQ(stamp.inode, c.expected.inode);
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace repair
