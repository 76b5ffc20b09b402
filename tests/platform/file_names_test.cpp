// rename_file on POSIX (the cases of every platform are tests/file_services):
// it falls back to link and unlink where the kernel has no RENAME_NOREPLACE,
// never replaces a target that appears during the rename, and changes
// nothing when it fails.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::call;
using posix_file_names = platform_test;

TEST_F(posix_file_names, rename_falls_back_to_link_where_noreplace_is_unsupported) {
    for (const int unsupported : {EINVAL, ENOSYS, EPERM}) {
        SCOPED_TRACE(unsupported);
        platform::posix::reset_for_tests();
        write_file("A.NEW", "a");
        write_file("TAKEN", "taken");
        platform::posix::fail_after(call::rename, 0, unsupported);
        EXPECT_NE(platform::rename_file(path("A.NEW").c_str(), path("taken").c_str()), 0);
        ASSERT_EQ(platform::rename_file(path("A.NEW").c_str(), path("A.DIR").c_str()), 0);
        EXPECT_EQ(platform::posix::call_count(call::link), 1);
        EXPECT_EQ(names_in(), (std::vector<std::string>{"A.DIR", "TAKEN"}));
        EXPECT_EQ(read_file("A.DIR"), "a");
        ASSERT_EQ(unlink(path("A.DIR").c_str()), 0);
    }
}

// A target that another program makes after rename_file looked for it, in
// the very moment of the rename: the kernel's own test (RENAME_NOREPLACE,
// or link's refusal of an existing name) must refuse it, as rename_file's
// test beforehand cannot.
std::string intruding_target;
void make_intruder() {
    FILE* file = std::fopen(intruding_target.c_str(), "wb");
    if (file == nullptr) return;
    std::fputs("intruder", file);
    std::fclose(file);
}

TEST_F(posix_file_names, a_target_that_appears_during_the_rename_is_never_replaced) {
    struct intrusion {
        const char* name;
        void (*stand_in)();
    };
    const intrusion cases[] = {
        {"during renameat2",
         [] {
             platform::posix::syscalls().rename = [](const char* from, const char* to, unsigned flags) -> int {
                 make_intruder();
                 return platform::posix::real_rename(from, to, flags);
             };
         }},
        {"during the link of a host without RENAME_NOREPLACE",
         [] {
             platform::posix::syscalls().rename = [](const char*, const char*, unsigned) -> int {
                 errno = EINVAL;
                 return -1;
             };
             platform::posix::syscalls().link = [](const char* existing, const char* new_name) -> int {
                 make_intruder();
                 return ::link(existing, new_name);
             };
         }},
    };
    for (const intrusion& c : cases) {
        SCOPED_TRACE(c.name);
        platform::posix::reset_for_tests();
        write_file("A.NEW", "fresh");
        intruding_target = path("A.DIR");
        c.stand_in();
        EXPECT_NE(platform::rename_file(path("A.NEW").c_str(), path("A.DIR").c_str()), 0);
        platform::posix::reset_for_tests();
        EXPECT_EQ(read_file("A.DIR"), "intruder");
        EXPECT_EQ(read_file("A.NEW"), "fresh");
        ASSERT_EQ(unlink(path("A.DIR").c_str()), 0);
    }
}

TEST_F(posix_file_names, failed_rename_changes_nothing) {
    write_file("A.NEW", "a");
    platform::posix::fail_after(call::rename, 0, EIO);
    EXPECT_NE(platform::rename_file(path("A.NEW").c_str(), path("A.DIR").c_str()), 0);
    EXPECT_EQ(platform::posix::call_count(call::link), 0) << "a real failure is not worked around";

    platform::posix::reset_for_tests();
    platform::posix::fail_after(call::rename, 0, ENOSYS);
    platform::posix::fail_once_after(call::unlink, 0, EIO);
    EXPECT_NE(platform::rename_file(path("A.NEW").c_str(), path("A.DIR").c_str()), 0);
    EXPECT_EQ(names_in(), std::vector<std::string>{"A.NEW"}) << "the link is taken back";
}

}  // namespace
}  // namespace platform_tests
