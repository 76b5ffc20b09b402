// The search along a list of directories: a test directory with nothing to
// find as the current one, and the search for RENEGADE.EXE along a variable.
#pragma once

#include <cstring>
#include <string>

#include "platform/file_services.h"
#include "tests/file_services/file_services_fixture.h"

namespace file_services_tests {

class search_path : public file_services_test {
protected:
    void SetUp() override {
        file_services_test::SetUp();
        make_directory("empty");
        change_directory(path("empty"));  // no RENEGADE.EXE in the current directory
    }

    // What search_path_var finds for RENEGADE.EXE along `variable`, in a
    // result of `result_size` bytes.
    std::string search(const char* variable, std::size_t result_size = 128) {
        char result[128];
        std::memset(result, 'x', sizeof result);
        platform::search_path_var("RENEGADE.EXE", variable, result, result_size);
        EXPECT_LT(std::strlen(result), result_size);
        return result;
    }
};

}  // namespace file_services_tests
