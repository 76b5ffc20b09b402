// rename_file (never replaces, keeps spellings, falls back to link and
// unlink) and delete_file (refuses missing, read-only and busy files).
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::posix::call;
using file_names_test = platform_test;

TEST_F(file_names_test, rename_onto_an_existing_name_fails_in_any_case) {
    write_file("EXTENDED.DAT", "live");
    write_file("extended.new", "fresh");
    for (const char* target : {"EXTENDED.DAT", "extended.dat", "Extended.Dat", "extended.new", "EXTENDED.NEW"}) {
        EXPECT_NE(platform::rename_file(path("extended.new").c_str(), path(target).c_str()), 0) << target;
    }
    EXPECT_EQ(names_in(), (std::vector<std::string>{"EXTENDED.DAT", "extended.new"}));
    EXPECT_EQ(read_file("EXTENDED.DAT"), "live");
    EXPECT_EQ(read_file("extended.new"), "fresh");
    EXPECT_NE(platform::rename_file(path("missing").c_str(), path("other").c_str()), 0);
}

TEST_F(file_names_test, renamed_file_keeps_the_spelling_it_resolves_to) {
    make_directory("Data");
    write_file("Data/EXTENDED.DAT", "live");
    write_file("Data/extended.new", "fresh");
    set_env("VELTRASK_DRIVE_D", root().c_str());

    ASSERT_EQ(platform::rename_file("D:\\DATA\\EXTENDED.DAT", "D:\\DATA\\extended.old"), 0);
    ASSERT_EQ(platform::rename_file("D:\\DATA\\EXTENDED.NEW", "D:\\DATA\\EXTENDED.DAT"), 0);
    EXPECT_EQ(names_in("Data"), (std::vector<std::string>{"EXTENDED.DAT", "extended.old"}));
    EXPECT_EQ(read_file("Data/EXTENDED.DAT"), "fresh");
    EXPECT_EQ(read_file("Data/extended.old"), "live");
}

TEST_F(file_names_test, rename_falls_back_to_link_where_noreplace_is_unsupported) {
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

TEST_F(file_names_test, a_target_that_appears_during_the_rename_is_never_replaced) {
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

TEST_F(file_names_test, failed_rename_changes_nothing) {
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

TEST_F(file_names_test, delete_refuses_missing_read_only_and_busy_files) {
    make_directory("dir");
    write_file("read-only", "");
    make_read_only("read-only");
    write_file("busy", "");
    write_file("plain", "");

    EXPECT_EQ(platform::delete_file(path("missing").c_str()), -1);
    EXPECT_EQ(platform::delete_file(path("dir").c_str()), -1);
    EXPECT_EQ(platform::delete_file(path("read-only").c_str()), -1);

    platform::stream* own = platform::open_shared(path("busy").c_str(), "rb", platform::deny_none);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(platform::delete_file(path("busy").c_str()), -1) << "open in this process";
    platform::stream_close(own);

    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        platform::stream* s = platform::open_shared(path("busy").c_str(), "rb", platform::deny_none);
        if (write(ready[1], s != nullptr ? "y" : "n", 1) != 1) _exit(2);
        char ignored;
        close(release[1]);
        while (read(release[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(release[0]);
    char answer = 'n';
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(platform::delete_file(path("BUSY").c_str()), -1) << "open in another process";
    close(release[1]);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    EXPECT_EQ(platform::delete_file(path("BUSY").c_str()), 0);
    EXPECT_EQ(platform::delete_file(path("Plain").c_str()), 0);
    EXPECT_EQ(names_in(), (std::vector<std::string>{"dir", "read-only"}));
}

}  // namespace
}  // namespace platform_tests
