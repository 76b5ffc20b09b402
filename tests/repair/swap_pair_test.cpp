// The steps of one swap pair, a repair's (repair/swap/repair_pair.h) and an
// undo's (repair/swap/undo_pair.h), on the three files of one area in a
// temporary folder, with renames failed through the file services' call
// table. The swap's rollback and the finishing of an interrupted run act on
// what these return: a step that reports a pair further on or further back
// than its files are would have them rename a file that is not there, or
// delete the journal of a pair still half swapped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/console/display.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/journal/swap_journal.h"
#include "repair/swap/repair_pair.h"
#include "repair/swap/undo_pair.h"

namespace repair {
namespace {

namespace fs = std::filesystem;
using platform::posix::call;

// What each of the pair's three names holds: the file's text, or "" where
// the name is not there.
struct pair_files {
    std::string live;
    std::string backup;
    std::string fresh;

    bool operator==(const pair_files&) const = default;
};

std::ostream& operator<<(std::ostream& out, const pair_files& files) {
    return out << "live \"" << files.live << "\", backup \"" << files.backup << "\", new \"" << files.fresh << "\"";
}

// A repair's pair, by its steps made: the scanned file, which becomes the
// backup, and the file the run wrote, which becomes the live one.
const pair_files repair_states[] = {
    {"scanned", "", "written"},
    {"", "scanned", "written"},
    {"written", "scanned", ""},
};

// An undo's pair, by its steps made: the repaired file and the original.
// The two differ in size, which tells the states 0 and 3 apart.
const pair_files undo_states[] = {
    {"repaired", "original!", ""},
    {"repaired", "", "original!"},
    {"", "repaired", "original!"},
    {"original!", "repaired", ""},
};

class SwapPair : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("veltrask-pair-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        console::display_open_detached(80, 25);  // the steps show their renames
        platform::posix::reset_for_tests();
        set_path(entry_.live, "AREA.DIR");
        set_path(entry_.live_on_disk, "AREA.DIR");
        set_path(entry_.backup, "AREA.OLD");
        set_path(entry_.fresh, "AREA.NEW");
    }
    void TearDown() override {
        platform::posix::reset_for_tests();
        fs::remove_all(folder_);
    }

    void set_path(path_buffer& path, const char* name) const {
        std::strcpy(path.text, (folder_ / name).c_str());
    }

    void put(const pair_files& files) const {
        put_file("AREA.DIR", files.live);
        put_file("AREA.OLD", files.backup);
        put_file("AREA.NEW", files.fresh);
    }
    void put_file(const char* name, const std::string& text) const {
        fs::remove(folder_ / name);
        if (text.empty()) return;
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    pair_files files() const { return {text_of("AREA.DIR"), text_of("AREA.OLD"), text_of("AREA.NEW")}; }
    std::string text_of(const char* name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The undo's entry as its journal holds it: the two files' stamps.
    void stamp_undo_pair() {
        entry_.kind = journal_kind::undo_swap;
        entry_.stamp.size = static_cast<std::int64_t>(std::strlen("repaired"));
        entry_.fresh_stamp.size = static_cast<std::int64_t>(std::strlen("original!"));
    }

    fs::path folder_;
    journal_entry entry_;
};

// Each mix of the three names is one state or none: a swap that took a
// mix it never leaves for one of its states would rename the wrong file.
TEST_F(SwapPair, ARepairPairsStateIsToldByWhichNamesAreThere) {
    struct state_case {
        pair_files files;
        int made;
    };
    const state_case cases[] = {
        {repair_states[0], 0},
        {repair_states[1], 1},
        {repair_states[2], 2},
        {{"scanned", "scanned", "written"}, repair_state_unknown},
        {{"scanned", "", ""}, repair_state_unknown},
        {{"", "scanned", ""}, repair_state_unknown},
        {{"", "", "written"}, repair_state_unknown},
        {{"", "", ""}, repair_state_unknown},
    };
    for (const state_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.files));
        put(c.files);
        EXPECT_EQ(repair_steps_made(entry_), c.made);
    }
}

// From every state each pair goes forward to done and back to not begun,
// its files under the names each state gives them.
TEST_F(SwapPair, EveryStateGoesForwardToDoneAndBackToNotBegun) {
    for (int made = 0; made <= repair_steps; ++made) {
        SCOPED_TRACE("a repair's pair, steps made: " + std::to_string(made));
        put(repair_states[made]);
        EXPECT_EQ(repair_steps_forward(entry_, made), repair_steps);
        EXPECT_EQ(files(), repair_states[repair_steps]);
        EXPECT_EQ(repair_steps_back(entry_, repair_steps), 0);
        EXPECT_EQ(files(), repair_states[0]);
    }
    stamp_undo_pair();
    for (int made = 0; made <= undo_steps; ++made) {
        SCOPED_TRACE("an undo's pair, steps made: " + std::to_string(made));
        put(undo_states[made]);
        EXPECT_EQ(undo_steps_made(entry_), made);
        EXPECT_EQ(undo_steps_forward(entry_, made), undo_steps);
        EXPECT_EQ(files(), undo_states[undo_steps]);
        EXPECT_EQ(undo_steps_back(entry_, undo_steps), 0);
        EXPECT_EQ(files(), undo_states[0]);
    }
}

// A rename that fails stops the steps where they are, and they return the
// steps made then: the state the pair's files are in.
TEST_F(SwapPair, AFailedRenameReturnsTheStepsMadeWhenItStopped) {
    enum class direction { forward, back };
    struct failure_case {
        const char* name;
        bool undo;
        direction way;
        int made;        // the steps made before the call
        int successes;   // renames that go through before one fails
        int stopped_at;  // the steps made when it stops
    };
    const failure_case cases[] = {
        {"a repair's first step", false, direction::forward, 0, 0, 0},
        {"a repair's second step", false, direction::forward, 0, 1, 1},
        {"a repair's second step, from half done", false, direction::forward, 1, 0, 1},
        {"a repair's second step back", false, direction::back, 2, 0, 2},
        {"a repair's first step back", false, direction::back, 2, 1, 1},
        {"a repair's first step back, from half done", false, direction::back, 1, 0, 1},
        {"an undo's last step", true, direction::forward, 0, 2, 2},
        {"an undo's last step back", true, direction::back, 3, 0, 3},
        {"an undo's first step back", true, direction::back, 3, 2, 1},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        const pair_files* states = repair_states;
        if (c.undo) {
            stamp_undo_pair();
            states = undo_states;
        }
        put(states[c.made]);
        platform::posix::fail_once_after(call::rename, c.successes, EIO);
        int stopped = -1;
        if (c.undo) {
            stopped = c.way == direction::forward ? undo_steps_forward(entry_, c.made) : undo_steps_back(entry_, c.made);
        } else {
            stopped =
                c.way == direction::forward ? repair_steps_forward(entry_, c.made) : repair_steps_back(entry_, c.made);
        }
        platform::posix::reset_for_tests();
        EXPECT_EQ(stopped, c.stopped_at);
        EXPECT_EQ(files(), states[c.stopped_at]);
        EXPECT_EQ(c.undo ? undo_steps_made(entry_) : repair_steps_made(entry_), c.stopped_at);
    }
}

}  // namespace
}  // namespace repair
