// link_kind_of and link_count_of: a symbolic link and a file of several
// names are told apart from a plain file, whatever the spelling of the path
// and however the directories on the way are reached, and a file's names
// are counted; file_stamp_and_link_kind_of agrees with them and with
// file_stamp_of.
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_services.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using link_kind_test = platform_test;

TEST_F(link_kind_test, tells_each_kind_of_name) {
    make_directory("DATA");
    write_file("DATA/PLAIN.DIR", "plain");
    write_file("DATA/target", "target");
    ASSERT_EQ(symlink("target", path("DATA/SYMLINK.DIR").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", path("DATA/DANGLING.DIR").c_str()), 0);
    write_file("DATA/FIRST.DIR", "hard");
    ASSERT_EQ(link(path("DATA/FIRST.DIR").c_str(), path("DATA/SECOND.DIR").c_str()), 0);
    ASSERT_EQ(symlink("DATA", path("LINKED").c_str()), 0);
    set_env("VELTRASK_DRIVE_D", root().c_str());

    write_file("DATA/THIRD.DIR", "three");
    ASSERT_EQ(link(path("DATA/THIRD.DIR").c_str(), path("DATA/THIRD.TWO").c_str()), 0);
    ASSERT_EQ(link(path("DATA/THIRD.DIR").c_str(), path("THIRD.ONE").c_str()), 0);

    struct case_ {
        std::string path;
        int kind;
        int names;  // link_count_of; 0: not asked (a directory has what its file system says)
    };
    const case_ cases[] = {
        {path("DATA/PLAIN.DIR"), platform::link_single, 1},
        {path("data/plain.dir"), platform::link_single, 1},
        {"D:\\DATA\\PLAIN.DIR", platform::link_single, 1},
        {path("LINKED/PLAIN.DIR"), platform::link_single, 1},  // a directory on the way may be a link
        {path("DATA"), platform::link_single, 0},              // a directory's link count counts no names
        {path("LINKED"), platform::link_symbolic, 1},
        {path("DATA/SYMLINK.DIR"), platform::link_symbolic, 1},
        {path("data/symlink.dir"), platform::link_symbolic, 1},
        {path("DATA/DANGLING.DIR"), platform::link_symbolic, 1},
        {path("LINKED/SYMLINK.DIR"), platform::link_symbolic, 1},
        {path("DATA/FIRST.DIR"), platform::link_hard, 2},
        {"D:\\data\\second.dir", platform::link_hard, 2},
        {path("data/third.dir"), platform::link_hard, 3},
        {path("DATA/MISSING.DIR"), -1, -1},
        {"Q:\\DATA\\PLAIN.DIR", -1, -1},  // an unmapped drive
    };
    for (const case_& c : cases) {
        EXPECT_EQ(platform::link_kind_of(c.path.c_str()), c.kind) << c.path;
        if (c.names != 0) {
            EXPECT_EQ(platform::link_count_of(c.path.c_str()), c.names) << c.path;
        }
        // With the stamp in one look: the same kind, and the stamp of the
        // file the path names, so a dangling link has neither.
        platform::file_stamp alone, together;
        const bool stamped = platform::file_stamp_of(c.path.c_str(), &alone) == 0;
        EXPECT_EQ(platform::file_stamp_and_link_kind_of(c.path.c_str(), &together), stamped ? c.kind : -1) << c.path;
        if (stamped) {
            EXPECT_EQ(together, alone) << c.path;
        }
    }

    // Once the other name is gone, the file has one name again.
    ASSERT_EQ(unlink(path("DATA/SECOND.DIR").c_str()), 0);
    EXPECT_EQ(platform::link_kind_of(path("DATA/FIRST.DIR").c_str()), platform::link_single);
}

}  // namespace
}  // namespace platform_tests
