// File names on Win32 (the cases of every platform are tests/file_services):
// a file open with no sharing renamed through its own stream, syncs by
// path, and the scratch file.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/win32/syscalls.h"
#include "platform/win32/test_reset.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

using win32_file_names = win32_test;

// The swap journal is renamed while its stream is open, and the stream
// follows it to its new name. A file that another open shares is not
// renamed: Windows keeps it where the other program expects it.
TEST_F(win32_file_names, a_file_held_with_no_sharing_is_renamed_through_its_own_stream) {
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

TEST_F(win32_file_names, syncs_by_path_reach_files_and_directories) {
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

// The flushes of several files wait for the disk together: with each flush
// held for a while, more than one is under way at a time.
std::atomic<int> flushing = 0;
std::atomic<int> most_flushing = 0;
TEST_F(win32_file_names, files_synced_together_are_flushed_at_once) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(path("AREA" + std::to_string(i) + ".NEW"));
        write_file("AREA" + std::to_string(i) + ".NEW", "records");
    }
    std::vector<const char*> files;
    for (const std::string& file : paths) files.push_back(file.c_str());
    flushing = 0;
    most_flushing = 0;
    platform::win32::syscalls().flush_file_buffers = [](HANDLE file) -> BOOL {
        const int now = ++flushing;
        for (int seen = most_flushing; now > seen && !most_flushing.compare_exchange_weak(seen, now);) {
        }
        Sleep(50);
        --flushing;
        return FlushFileBuffers(file);
    };
    EXPECT_EQ(platform::sync_files(files.data(), files.size()), files.size());
    platform::win32::reset_for_tests();
    EXPECT_GT(most_flushing.load(), 1);
}

// The scratch file is made in the folder for temporary files (TMP steers
// GetTempPath), reads back what was written, and is gone once closed.
TEST_F(win32_file_names, a_scratch_file_reads_back_and_goes_when_closed) {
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
