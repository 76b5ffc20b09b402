// Paths on Win32 (the cases of every platform are tests/file_services): a
// wildcard, which no Windows file name holds, names nothing on disk.
#include <string>

#include "platform/file_services.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using win32_paths = win32_test;

TEST_F(win32_paths, a_wildcard_names_no_file_on_disk) {
    make_directory("Data");
    write_file("Data\\EXTENDED.DAT", "blocks");
    char name[platform::search_name_size];
    EXPECT_NE(platform::disk_name_of((root() + "\\DATA\\*.DAT").c_str(), name, sizeof name), 0);
}

}  // namespace
}  // namespace win32_tests
