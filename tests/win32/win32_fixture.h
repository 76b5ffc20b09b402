// The fixture of the Win32 file-services tests: a fresh temporary directory
// per test, and everything a test changes in the process (environment,
// current directory, the call table) put back afterwards. Paths are the
// program's own narrow paths, with backslashes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win32_tests {

class win32_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // `name` below the test's directory.
    std::string path(const std::string& name) const { return root_ + "\\" + name; }
    const std::string& root() const { return root_; }

    void make_directory(const std::string& name) const;
    void write_file(const std::string& name, const std::string& contents) const;
    // The file's bytes; "<missing>" when it cannot be read.
    std::string read_file(const std::string& name) const;
    // The names in a directory below the test's one (its own by default), sorted.
    std::vector<std::string> names_in(const std::string& directory = "") const;
    void make_read_only(const std::string& name) const;

    // Sets (or, with nullptr, unsets) an environment variable until the test ends.
    void set_env(const std::string& name, const char* value);
    void change_directory(const std::string& directory);

private:
    std::string root_;
    std::string saved_directory_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

// Another process (the holder program) that holds a file open, or the
// board lock's byte of a file, until it is released or destroyed.
class holder_process {
public:
    // `what` is "open-none <file>", "open-exclusive <file>",
    // "lock-shared <file>" or "lock-exclusive <file>". True once the
    // holder has taken what it was asked for.
    bool start(const std::string& what, const std::string& target);
    // Lets the holder end, and waits for it to end.
    void release();
    ~holder_process() { release(); }

private:
    HANDLE process_ = nullptr;
    HANDLE done_ = nullptr;
};

}  // namespace win32_tests
