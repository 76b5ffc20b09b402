// Renames that never replace, deletes that refuse files in use, link kinds
// and counts, and the scratch file, on Win32.
#include <string>

#include "platform/file_services.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

class file_names_test : public win32_test {};

TEST_F(file_names_test, a_rename_never_replaces_a_file_in_any_letter_case) {
    write_file("EXTENDED.DAT", "live");
    write_file("extended.new", "new");
    for (const char* target : {"EXTENDED.DAT", "extended.dat", "Extended.Dat"}) {
        EXPECT_EQ(platform::rename_file(path("extended.new").c_str(), path(target).c_str()), -1) << target;
    }
    EXPECT_EQ(read_file("EXTENDED.DAT"), "live");
    EXPECT_EQ(read_file("extended.new"), "new");
    EXPECT_EQ(platform::rename_file(path("missing").c_str(), path("other").c_str()), -1);
    EXPECT_EQ(platform::rename_file(path("extended.new").c_str(), path("EXTENDED.NEW").c_str()), -1);  // itself
    ASSERT_EQ(platform::rename_file(path("EXTENDED.DAT").c_str(), path("extended.old").c_str()), 0);
    ASSERT_EQ(platform::rename_file(path("extended.new").c_str(), path("EXTENDED.DAT").c_str()), 0);
    EXPECT_EQ(names_in(), (std::vector<std::string>{"EXTENDED.DAT", "extended.old"}));  // spelt as given
    EXPECT_EQ(read_file("EXTENDED.DAT"), "new");
}

// The swap journal is renamed while its stream is open, and the stream
// follows it to its new name. A file that another open shares is not
// renamed: Windows keeps it where the other program expects it.
TEST_F(file_names_test, a_file_held_with_no_sharing_is_renamed_through_its_own_stream) {
    platform::stream* journal = platform::open_shared(path("veltrask.jnd").c_str(), "wb", platform::deny_read_write);
    ASSERT_NE(journal, nullptr);
    ASSERT_EQ(platform::stream_write("draft", 1, 5, journal), 5u);
    ASSERT_EQ(platform::stream_sync(journal), 0);
    write_file("veltrask.jnl", "other");
    EXPECT_EQ(platform::rename_file(path("veltrask.jnd").c_str(), path("VELTRASK.JNL").c_str()), -1);
    ASSERT_TRUE(DeleteFileA(path("veltrask.jnl").c_str()));
    ASSERT_EQ(platform::rename_file(path("veltrask.jnd").c_str(), path("veltrask.jnl").c_str()), 0);
    ASSERT_EQ(platform::stream_write("+more", 1, 5, journal), 5u);
    ASSERT_EQ(platform::stream_close(journal), 0);
    EXPECT_EQ(names_in(), std::vector<std::string>{"veltrask.jnl"});
    EXPECT_EQ(read_file("veltrask.jnl"), "draft+more");

    write_file("AREA.DIR", "records");
    platform::stream* shared = platform::open_shared(path("AREA.DIR").c_str(), "rb", platform::deny_none);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(platform::rename_file(path("AREA.DIR").c_str(), path("AREA.OLD").c_str()), -1);
    platform::stream_close(shared);
    EXPECT_EQ(platform::rename_file(path("AREA.DIR").c_str(), path("AREA.OLD").c_str()), 0);
}

TEST_F(file_names_test, a_delete_refuses_a_file_in_use_or_read_only) {
    write_file("AREA.OLD", "old");
    for (const int sharing : {platform::deny_none, platform::deny_read_write}) {
        platform::stream* s = platform::open_shared(path("area.old").c_str(), "rb", sharing);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(platform::delete_file(path("AREA.OLD").c_str()), -1) << sharing;
        platform::stream_close(s);
    }
    {
        holder_process holder;
        ASSERT_TRUE(holder.start("open-none", path("AREA.OLD")));
        EXPECT_EQ(platform::delete_file(path("AREA.OLD").c_str()), -1);
    }
    EXPECT_EQ(read_file("AREA.OLD"), "old");
    write_file("KEEP.OLD", "k");
    make_read_only("KEEP.OLD");
    EXPECT_EQ(platform::delete_file(path("KEEP.OLD").c_str()), -1);
    make_directory("AREAS");
    EXPECT_EQ(platform::delete_file(path("AREAS").c_str()), -1);
    EXPECT_EQ(platform::delete_file(path("none").c_str()), -1);
    EXPECT_EQ(platform::delete_file(path("area.old").c_str()), 0);
    EXPECT_EQ(names_in(), (std::vector<std::string>{"AREAS", "KEEP.OLD"}));
}

TEST_F(file_names_test, syncs_by_path_reach_files_and_directories) {
    make_directory("DATA");
    write_file("DATA\\EXTENDED.DAT", "x");
    EXPECT_EQ(platform::sync_file(path("DATA\\extended.dat").c_str()), 0);
    EXPECT_EQ(platform::sync_file(path("DATA\\none").c_str()), -1);
    EXPECT_EQ(platform::sync_directory_of(path("DATA\\EXTENDED.DAT").c_str()), 0);
    EXPECT_EQ(platform::sync_directory_of(path("NOWHERE\\X").c_str()), -1);
    platform::file_system_watch watch;
    EXPECT_EQ(platform::watch_file_system(path("DATA").c_str(), &watch), -1);  // the run syncs file by file
    platform::end_file_system_watch(&watch);
}

TEST_F(file_names_test, link_kinds) {
    write_file("ONE.DIR", "1");
    write_file("TWO.DIR", "2");
    EXPECT_EQ(platform::link_kind_of(path("one.dir").c_str()), platform::link_single);
    ASSERT_TRUE(CreateHardLinkA(path("SECOND.DIR").c_str(), path("TWO.DIR").c_str(), nullptr));
    EXPECT_EQ(platform::link_kind_of(path("TWO.DIR").c_str()), platform::link_hard);
    EXPECT_EQ(platform::link_kind_of(path("none.dir").c_str()), -1);
    EXPECT_EQ(platform::link_count_of(path("one.dir").c_str()), 1);
    EXPECT_EQ(platform::link_count_of(path("second.dir").c_str()), 2);
    EXPECT_EQ(platform::link_count_of(path("none.dir").c_str()), -1);
    // Making a symbolic link needs a privilege that a test run may not
    // have, and wine 8 makes links that it cannot find again.
    if (CreateSymbolicLinkA(path("LINK.DIR").c_str(), path("ONE.DIR").c_str(), 0) &&
        GetFileAttributesA(path("LINK.DIR").c_str()) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(platform::link_kind_of(path("LINK.DIR").c_str()), platform::link_symbolic);
    }
}

// The scratch file is made in the folder for temporary files (TMP steers
// GetTempPath), reads back what was written, and is gone once closed.
TEST_F(file_names_test, a_scratch_file_reads_back_and_goes_when_closed) {
    make_directory("TMP");
    set_env("TMP", (path("TMP") + "\\").c_str());
    set_env("TEMP", (path("TMP") + "\\").c_str());
    platform::stream* scratch = platform::open_scratch_file();
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(names_in("TMP").size(), 1u);  // named until it closes, as Windows files are
    const std::string text(9000, 'w');
    ASSERT_EQ(platform::stream_write(text.data(), 1, text.size(), scratch), text.size());
    ASSERT_EQ(platform::stream_seek(scratch, 0, platform::seek_start), 0);
    std::string back(text.size(), '\0');
    EXPECT_EQ(platform::stream_read(back.data(), 1, back.size(), scratch), back.size());
    EXPECT_EQ(back, text);
    EXPECT_EQ(platform::stream_close(scratch), 0);
    EXPECT_TRUE(names_in("TMP").empty());
}

}  // namespace
}  // namespace win32_tests
