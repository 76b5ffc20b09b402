// The journal's commit (journal_commit) on a draft in a temporary folder,
// with its calls failed through the file services' call table. It ends no
// run: it returns what became of the journal and the failure that stopped
// it, and the swap says so. A wrong outcome would have the run say that
// nothing stays while the next run makes the swap, or the reverse; a wrong
// failure, give the reason of a later call than the one that failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/io/files_made.h"
#include "repair/journal/swap_journal.h"

namespace repair {
namespace {

namespace fs = std::filesystem;
using platform::posix::call;

class JournalCommit : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("veltrask-commit-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        data_dir_ = folder_.string() + "/";
        platform::posix::reset_for_tests();
    }
    void TearDown() override {
        journal_close(journal_);
        remove_files_made();
        platform::posix::reset_for_tests();
        fs::remove_all(folder_);
    }

    // A synced draft of one entry, and a new file of the run's beside it.
    void write_draft() {
        ASSERT_EQ(journal_begin(journal_, board_paths_of(data_dir_.c_str())).outcome, journal_outcome::done);
        journal_entry entry;
        for (path_buffer* path : {&entry.live, &entry.live_on_disk, &entry.backup, &entry.fresh})
            std::strcpy(path->text, (folder_ / "AREA.DIR").c_str());
        ASSERT_EQ(journal_append(journal_, entry).outcome, journal_outcome::done);
        ASSERT_EQ(journal_sync(journal_).outcome, journal_outcome::done);
        std::ofstream(folder_ / "AREA.NEW") << "written";
        note_file_made((folder_ / "AREA.NEW").c_str());
    }

    bool exists(const char* name) const { return fs::exists(folder_ / name); }

    fs::path folder_;
    std::string data_dir_;
    journal_file journal_;
};

TEST_F(JournalCommit, ReturnsWhatBecameOfTheJournalAndTheFailureThatStoppedIt) {
    struct commit_case {
        const char* name;
        int failing_rename, failing_sync, failing_unlink;  // each an errno, 0 for none
        journal_outcome outcome;
        int failure;           // the errno it returns (0 for none)
        bool draft, journal;   // left by the commit
        bool new_file_kept;    // by the program's end, which removes the files made unless kept
    };
    const commit_case cases[] = {
        {"committed", 0, 0, 0, journal_outcome::done, 0, false, true, true},
        {"the draft's rename fails", EIO, 0, 0, journal_outcome::failed, EIO, true, false, false},
        {"the journal's name cannot be synced", 0, EIO, 0, journal_outcome::failed, EIO, false, false, false},
        {"nor the journal deleted again", 0, EIO, EACCES, journal_outcome::failed_journal_stays, EIO, false, true,
         true},
    };
    for (const commit_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_draft();
        if (c.failing_rename != 0) platform::posix::fail_once_after(call::rename, 0, c.failing_rename);
        if (c.failing_sync != 0) platform::posix::fail_once_after(call::fsync, 0, c.failing_sync);
        if (c.failing_unlink != 0) platform::posix::fail_once_after(call::unlink, 0, c.failing_unlink);
        const journal_result commit = journal_commit(journal_, board_paths_of(data_dir_.c_str()));
        platform::posix::reset_for_tests();
        EXPECT_EQ(commit.outcome, c.outcome);
        EXPECT_EQ(commit.failure.code, c.failure);
        if (c.outcome == journal_outcome::done) {
            journal_entry entry;
            EXPECT_TRUE(journal_read(journal_, 0, entry)) << "the committed journal stays open for reading";
        }
        EXPECT_EQ(exists(journal_draft_name), c.draft);
        EXPECT_EQ(exists(journal_name), c.journal);
        journal_close(journal_);
        remove_files_made();
        EXPECT_EQ(exists("AREA.NEW"), c.new_file_kept);
        fs::remove(folder_ / journal_draft_name);
        fs::remove(folder_ / journal_name);
        fs::remove(folder_ / "AREA.NEW");
    }
}

}  // namespace
}  // namespace repair
