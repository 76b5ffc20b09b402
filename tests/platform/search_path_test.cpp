// file_access and search_path_var: the current directory first, then each
// element of an environment variable.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

class search_path_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        make_directory("empty");
        change_directory(path("empty"));  // no RENEGADE.EXE in the current directory
    }

    std::string search(const char* variable, std::size_t result_size = 128) {
        char result[128];
        std::memset(result, 'x', sizeof result);
        platform::search_path_var("RENEGADE.EXE", variable, result, result_size);
        EXPECT_LT(std::strlen(result), result_size);
        return result;
    }
};

TEST_F(search_path_test, dos_elements_split_at_semicolons_and_keep_drive_colons) {
    set_env("VELTRASK_DRIVE_D", root().c_str());
    set_env("PATH", ";D:\\BBS;;D:");
    make_directory("BBS");
    write_file("RENEGADE.EXE", "");
    EXPECT_EQ(search("PATH"), "D:RENEGADE.EXE") << "no backslash after a drive colon";

    write_file("BBS/RENEGADE.EXE", "");
    EXPECT_EQ(search("PATH"), "D:\\BBS\\RENEGADE.EXE") << "elements are tried in order";
}

TEST_F(search_path_test, host_elements_split_at_colons) {
    make_directory("a");
    make_directory("b");
    write_file("b/RENEGADE.EXE", "");

    set_env("PATH", (path("a") + ":" + path("b")).c_str());
    EXPECT_EQ(search("PATH"), path("b") + "\\RENEGADE.EXE");

    set_env("PATH", (path("a") + ":" + path("b") + "/").c_str());
    EXPECT_EQ(search("PATH"), path("b") + "/RENEGADE.EXE") << "an element ending in '/' gets no backslash";
}

TEST_F(search_path_test, variable_name_ignores_case_and_unset_gives_empty) {
    write_file("RENEGADE.EXE", "");
    set_env("PATH", nullptr);
    set_env("RENEGADE", nullptr);
    set_env("path", root().c_str());
    EXPECT_EQ(search("PATH"), root() + "\\RENEGADE.EXE");
    EXPECT_EQ(search("RENEGADE"), "");

    set_env("RENEGADE", "");
    EXPECT_EQ(search("RENEGADE"), "");
}

TEST_F(search_path_test, candidate_longer_than_buffer_is_skipped) {
    make_directory("a-directory-whose-name-is-long-enough");
    make_directory("b");
    write_file("a-directory-whose-name-is-long-enough/RENEGADE.EXE", "");
    write_file("b/RENEGADE.EXE", "");
    set_env("PATH", (path("a-directory-whose-name-is-long-enough") + ";" + path("b")).c_str());

    const std::string expected = path("b") + "\\RENEGADE.EXE";
    char result[256];
    std::memset(result, '#', sizeof result);
    platform::search_path_var("RENEGADE.EXE", "PATH", result, expected.size() + 1);
    EXPECT_EQ(std::string(result), expected);
    for (std::size_t i = expected.size() + 1; i < sizeof result; ++i) ASSERT_EQ(result[i], '#') << "written past the buffer";

    std::memset(result, '#', sizeof result);
    platform::search_path_var("RENEGADE.EXE", "PATH", result, expected.size());
    EXPECT_EQ(std::string(result), "");
    for (std::size_t i = expected.size(); i < sizeof result; ++i) ASSERT_EQ(result[i], '#') << "written past the buffer";
}

TEST_F(search_path_test, current_directory_comes_first) {
    write_file("RENEGADE.EXE", "");
    change_directory(root());
    set_env("PATH", path("empty").c_str());
    EXPECT_EQ(search("PATH"), root() + "/RENEGADE.EXE");

    char result[128];
    platform::search_path_var(".\\renegade.exe", "PATH", result, sizeof result);
    EXPECT_STREQ(result, ".\\renegade.exe") << "a name that says where it is stays as given";

    platform::search_path_var("RENEGADE.EXE", "PATH", result, 4);
    EXPECT_STREQ(result, "") << "the current directory does not fit either";
}

TEST_F(platform_test, file_access_modes) {
    make_directory("dir");
    write_file("writable", "x");
    write_file("read-only", "x");
    make_read_only("read-only");

    EXPECT_EQ(platform::file_access(path("dir").c_str(), platform::access_exists), 0);
    EXPECT_EQ(platform::file_access(path("read-only").c_str(), platform::access_read), 0);
    EXPECT_EQ(platform::file_access(path("read-only").c_str(), platform::access_exists), 0);
    EXPECT_EQ(platform::file_access(path("READ-ONLY").c_str(), platform::access_write), -1);
    EXPECT_EQ(platform::file_access(path("writable").c_str(), platform::access_write), 0);
    EXPECT_EQ(platform::file_access(path("missing").c_str(), platform::access_exists), -1);
    EXPECT_EQ(platform::file_access(path("missing").c_str(), platform::access_read), -1);
}

}  // namespace
}  // namespace platform_tests
