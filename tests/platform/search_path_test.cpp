// search_path_var on POSIX (the cases of every platform are
// tests/file_services): a list of host directories splits at colons too.
#include <string>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "tests/file_services/search_path_fixture.h"

namespace platform_tests {
namespace {

using posix_search_path = file_services_tests::search_path;

TEST_F(posix_search_path, host_elements_split_at_colons) {
    make_directory("a");
    make_directory("b");
    write_file("b/RENEGADE.EXE", "");

    set_env("PATH", (path("a") + ":" + path("b")).c_str());
    EXPECT_EQ(search("PATH"), path("b") + "\\RENEGADE.EXE");

    set_env("PATH", (path("a") + ":" + path("b") + "/").c_str());
    EXPECT_EQ(search("PATH"), path("b") + "/RENEGADE.EXE") << "an element ending in '/' gets no backslash";
}

}  // namespace
}  // namespace platform_tests
