// The temporary-directory fixture of the file-services tests.
#include "tests/platform/platform_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/test_reset.h"

namespace platform_tests {

namespace fs = std::filesystem;

void platform_test::SetUp() {
    std::string name = (fs::temp_directory_path() / "veltrask-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
    saved_directory_ = fs::current_path().string();
}

void platform_test::TearDown() {
    platform::posix::reset_for_tests();
    platform::testing::set_end_handler(nullptr);
    std::error_code ignored;
    fs::current_path(saved_directory_, ignored);
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
        if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
        else unsetenv(it->first.c_str());
    }
    fs::remove_all(root_, ignored);
}

void platform_test::make_directory(const std::string& name) const { ASSERT_TRUE(fs::create_directories(path(name))); }

void platform_test::write_file(const std::string& name, const std::string& contents) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << contents;
    ASSERT_TRUE(out.good()) << name;
}

std::string platform_test::read_file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> platform_test::names_in(const std::string& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory.empty() ? root_ : path(directory))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void platform_test::make_read_only(const std::string& name) const {
    ASSERT_EQ(chmod(path(name).c_str(), 0444), 0);
}

void platform_test::set_env(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
}

void platform_test::change_directory(const std::string& directory) const { fs::current_path(directory); }

}  // namespace platform_tests
