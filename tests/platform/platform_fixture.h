// The fixture of the file-services tests: a fresh temporary directory per
// test, and everything a test changes in the process (environment, current
// directory, the system-call table) put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform_tests {

class platform_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // `name` below the test's directory, as a host path.
    std::string path(const std::string& name) const { return root_ + "/" + name; }
    const std::string& root() const { return root_; }

    void make_directory(const std::string& name) const;
    void write_file(const std::string& name, const std::string& contents) const;
    std::string read_file(const std::string& name) const;
    // The names in a directory below the test's one, sorted.
    std::vector<std::string> names_in(const std::string& directory = "") const;
    void make_read_only(const std::string& name) const;

    // Sets (or, with nullptr, unsets) an environment variable until the test ends.
    void set_env(const std::string& name, const char* value);
    // Changes the current directory until the test ends.
    void change_directory(const std::string& directory) const;

private:
    std::string root_;
    std::string saved_directory_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace platform_tests
