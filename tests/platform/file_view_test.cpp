// The mapped view of a stream's file on POSIX (the cases of every platform
// are tests/file_services): a file cut short by another program after it
// was mapped, which must make a copy fail rather than end the process, and
// a prefetch pass over it.
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

class posix_file_view : public platform_test {
protected:
    // The view of three pages of EXTENDED.DAT, which another program, taking
    // no lock, then empties.
    const platform::file_view* view_of_emptied_file() {
        write_file("EXTENDED.DAT", std::string(3 * 4096, 'x'));
        file = platform::open_shared(path("EXTENDED.DAT").c_str(), "rb", platform::deny_none);
        if (file == nullptr) return nullptr;
        const platform::file_view* view = platform::stream_view(file);
        if (truncate(path("EXTENDED.DAT").c_str(), 0) != 0) return nullptr;
        return view;
    }
    void TearDown() override {
        if (file != nullptr) platform::stream_close(file);
        platform_test::TearDown();
    }

    platform::stream* file = nullptr;
};

TEST_F(posix_file_view, a_file_cut_short_after_mapping_makes_the_copy_fail_not_the_process) {
    const platform::file_view* view = view_of_emptied_file();
    ASSERT_NE(view, nullptr);
    char out[64];
    EXPECT_EQ(platform::view_copy(view, 2 * 4096, out, sizeof out), -1);
    // And the guard is ready for the next copy.
    EXPECT_EQ(platform::view_copy(view, 4096, out, sizeof out), -1);
}

TEST_F(posix_file_view, a_prefetch_of_pages_lost_since_the_mapping_is_passed_over) {
    const platform::file_view* view = view_of_emptied_file();
    ASSERT_NE(view, nullptr);
    // Only a hint: nothing of the pages is read, so no fault to guard.
    platform::view_prefetch(view, 4096 + 100, 2 * 4096);
    char out[64];
    EXPECT_EQ(platform::view_copy(view, 4096, out, sizeof out), -1);
}

}  // namespace
}  // namespace platform_tests
