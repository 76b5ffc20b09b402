// The fuzz target's helpers: the write guard must stop every change outside
// its folder and nothing inside it, and the damage operations must make the
// trees they promise (a data directory of exactly 40 characters, the longest
// .DIR path, journals the program reads past their checksums, ...), since
// the fuzz run can only be as strong as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/test_reset.h"
#include "repair/journal/swap_journal.h"
#include "tests/fuzz/tree_damage.h"
#include "tests/fuzz/write_guard.h"
#include "tools/renegade_layout.h"
#include "tools/sample_bbs.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own with two sides: `inside_`, where the write guard is told to
// allow changes, and `outside_`, where it must stop them. The process id and the test's name in
// the folder's name keep test programs that run at the same time apart.
class FuzzSupport : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("veltrask-fuzz-support-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a run that ended before its TearDown may have left
        // a folder of this very name.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "inside");
        fs::create_directories(folder_ / "outside");
        // The guard compares paths as text, so links in the temporary folder's path must be
        // resolved first. `canonical` needs an existing path, hence the order: create, resolve,
        // and only then derive `inside_` and `outside_`.
        folder_ = fs::canonical(folder_);
        inside_ = folder_ / "inside";
        outside_ = folder_ / "outside";
        previous_directory_ = fs::current_path();
    }
    void TearDown() override {
        platform::posix::reset_for_tests();
        // Tests enter `inside_`, so the process has to step out before the folder it stands in is
        // removed.
        fs::current_path(previous_directory_);
        fs::remove_all(folder_);
    }

    static void touch(const fs::path& path) { sample::write_bytes(path, {'x'}); }

    fs::path folder_, inside_, outside_, previous_directory_;
};

// The arguments are the path, the directory a relative path starts from, and the root. The answer
// must come from whole path components after `.` and `..` are resolved, not from a common text
// prefix.
TEST_F(FuzzSupport, PathsBelowTheRootAreToldApartFromTheirLookalikes) {
    EXPECT_TRUE(fuzz::lies_below("DATA/../AREAS/X.DIR", "/t/root", "/t/root"));
    // An absolute path ignores the current directory, and neither doubled slashes nor a trailing
    // slash on the root may change the answer.
    EXPECT_TRUE(fuzz::lies_below("/t/root/./DATA//X.NEW", "/elsewhere", "/t/root/"));
    // One `..` undoes DATA and the second leaves the root, which gives /t/X.DIR.
    EXPECT_FALSE(fuzz::lies_below("DATA/../../X.DIR", "/t/root", "/t/root"));
    // "/t/root" is a prefix of this text, yet rootx is a sibling of the root and not a folder
    // below it.
    EXPECT_FALSE(fuzz::lies_below("/t/rootx/X.DIR", "/", "/t/root"));
    EXPECT_FALSE(fuzz::lies_below(".", "/t/root", "/t/root"));  // the root itself
    // This path re-enters the root by name before climbing out: /t, /t/root, /t, /, and at last
    // /X.
    EXPECT_FALSE(fuzz::lies_below("../root/../../X", "/t/root", "/t/root"));
}

TEST_F(FuzzSupport, TheGuardLetsChangesInsideAndReadsAnywhereThrough) {
    touch(outside_ / "READ.ME");
    fuzz::confine_writes_to(inside_.string());
    fs::current_path(inside_);
    // The name is relative, so the guard has to resolve it against the current directory, which is
    // `inside_` by now.
    platform::stream* created = platform::open_shared("DATA.NEW", "wb", platform::deny_read_write);
    ASSERT_NE(created, nullptr);
    platform::stream* read = platform::open_shared((outside_ / "READ.ME").c_str(), "rb", platform::deny_none);
    ASSERT_NE(read, nullptr);
    char holder[64];
    // The first stream is the one changed and the second only supplies the owner and mode, so a
    // source outside the folder is allowed as long as the target was opened for writing inside.
    EXPECT_EQ(platform::stream_take_owner_and_mode(created, read, holder, sizeof holder), platform::owner_taken);
    EXPECT_EQ(platform::stream_close(read), 0);
    EXPECT_EQ(platform::stream_write("abc", 3, 1, created), 1u);
    EXPECT_EQ(platform::stream_close(created), 0);
    EXPECT_EQ(platform::rename_file("DATA.NEW", "DATA.DIR"), 0);
    EXPECT_EQ(platform::delete_file("DATA.DIR"), 0);
    // Damaged data may name a folder that does not exist: the call fails as it would.
    EXPECT_EQ(platform::open_shared("../missing/X.DIR", "r+b", platform::deny_read_write), nullptr);
    EXPECT_EQ(platform::open_shared("../missing/X.NEW", "wb", platform::deny_read_write), nullptr);
}

using FuzzSupportDeathTest = FuzzSupport;

// EXPECT_DEATH runs its statement in a child process and matches the pattern against what the
// child wrote to standard error. This process lives on with the guard still installed, so one test
// can try many forbidden calls in a row.
TEST_F(FuzzSupportDeathTest, TheGuardEndsTheProcessOnAnyChangeOutside) {
    touch(inside_ / "X.DIR");
    touch(outside_ / "Y.DIR");
    fuzz::confine_writes_to(inside_.string());
    fs::current_path(inside_);
    EXPECT_DEATH(platform::open_shared("../outside/X.NEW", "wb", platform::deny_read_write), "open of");
    EXPECT_DEATH(platform::open_shared("../outside/Y.DIR", "r+b", platform::deny_read_write), "open of");
    // The two renames cross the border in opposite directions, since moving a file out and taking
    // one from outside are both changes there.
    EXPECT_DEATH(platform::rename_file("X.DIR", "../outside/X.OLD"), "rename of");
    EXPECT_DEATH(platform::rename_file("../outside/Y.DIR", "Y.OLD"), "rename of");
    // The delete's probe for a file in use opens it for writing, and is stopped there.
    EXPECT_DEATH(platform::delete_file("../outside/Y.DIR"), "(open|unlink) of");
    // The new name would lie inside, but the link would give a file outside a second name and
    // raise its link count, so the guard looks at the source as well.
    EXPECT_DEATH(platform::posix::syscalls().link("../outside/Y.DIR", "Y.DIR"), "link of");
    // Standard output was not opened through the guard, so even a plain write to it must end the
    // process.
    EXPECT_DEATH(platform::posix::syscalls().write(STDOUT_FILENO, "x", 1), "write of");
    // Owner, mode and ACL change only on a file the guard saw opened for writing inside.
    platform::stream* outside = platform::open_shared("../outside/Y.DIR", "rb", platform::deny_none);
    platform::stream* inside = platform::open_shared("X.DIR", "rb", platform::deny_none);
    char holder[64];
    // Either call may be the first that the guard sees, so the pattern accepts both names.
    EXPECT_DEATH(platform::stream_take_owner_and_mode(outside, inside, holder, sizeof holder), "(fremovexattr|fchmod) of");
    platform::stream_close(inside);
    platform::stream_close(outside);
    // The children worked on the real folders, so a change that slipped past the guard before a
    // child died would show up here.
    EXPECT_TRUE(fs::exists(outside_ / "Y.DIR"));
    EXPECT_FALSE(fs::exists(outside_ / "X.NEW"));
}

// An input of the given operations and payload.
std::vector<std::uint8_t> input(std::initializer_list<std::array<std::uint32_t, 4>> operations,
                                const std::vector<std::uint8_t>& payload = {}) {
    // The format is one count byte, eight bytes for each operation (code, target, 16-bit offset,
    // 32-bit value, low bytes first), then the payload. {cut, 3, 1, 10} becomes the code followed
    // by 3, 1, 0, 10, 0, 0, 0. The count is one byte, so a list may hold at most 255 operations,
    // and higher bits of the other fields are dropped.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(operations.size())};
    for (const auto& [code, target, offset, value] : operations) {
        const std::uint8_t op[8] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(target),
                                    static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
                                    static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        bytes.insert(bytes.end(), op, op + 8);
    }
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Holds a generated board twice: `bbs_` stays as the generator described it and serves as the
// reference, while `apply` damages the copy in `tree_`. Most checks look only at that copy in
// memory.
class TreeDamage : public FuzzSupport {
protected:
    void SetUp() override {
        FuzzSupport::SetUp();
        sample::sample_options options;
        options.out = folder_ / "generated";
        options.areas = 4;
        options.files = 12;
        options.own_dir_areas = 1;
        // Relative folders make the paths stored in the board's records match the keys of
        // `tree_.files`, so a test can look up a file by the path it reads from a record.
        options.data_dir_string = "DATA/";
        options.area_dir_prefix = "AREAS/";
        bbs_ = sample::generate(options);
        tree_ = fuzz::tree_of(bbs_);
    }

    // Returns how many operations were carried out, which tests compare with the number they
    // passed in.
    std::size_t apply(const std::vector<std::uint8_t>& bytes) {
        return fuzz::apply_damage(tree_, bytes.data(), bytes.size());
    }
    // Reads a string stored as a length byte followed by its characters: "DATA/" is the byte 5 and
    // then five characters. `at` throws when the tree lacks the file, but the length is taken as
    // stored, so call this only on fields whose length is still sound.
    std::string pstring(const std::string& file, std::size_t offset) const {
        const sample::bytes& content = tree_.files.at(file);
        return std::string(reinterpret_cast<const char*>(content.data() + offset + 1), content[offset]);
    }

    sample::sample_bbs bbs_;
    fuzz::damaged_tree tree_;
};

TEST_F(TreeDamage, ADataDirectoryOfExactly40CharactersHoldsTheDataFiles) {
    EXPECT_EQ(apply(input({{fuzz::long_data_dir, 0, 0, 4}})), 1u);
    const std::string data_dir = pstring("RENEGADE.DAT", 0);
    // An assertion, because the keys looked up below are built from this string.
    ASSERT_EQ(data_dir.size(), 40u);
    EXPECT_EQ(tree_.files.count(data_dir + "FBASES.DAT"), 1u);
    EXPECT_EQ(tree_.files.at(data_dir + "EXTENDED.DAT"), bbs_.bytes_of(bbs_.extended_file));
    // The old key must be gone: the data files move to the new directory and are not copied.
    EXPECT_EQ(tree_.files.count(bbs_.fbases_file), 0u);
}

TEST_F(TreeDamage, TheLongestAreaPathNamesItsMovedDir) {
    const int area = 2;
    // 12-character dir_name, 108-character area_dir.
    EXPECT_EQ(apply(input({{fuzz::long_area_path, 0, area, 4 | 8 << 8}})), 1u);
    const std::string fbases = bbs_.fbases_file;
    const std::size_t record = area * sample::area_record_size;
    const std::string path = pstring(fbases, record + sample::area_dir_offset) +
                             pstring(fbases, record + sample::dir_name_offset) + ".DIR";
    // 108 characters of directory, 12 of name and 4 of ".DIR" make 124.
    EXPECT_EQ(path.size(), 124u);
    EXPECT_NE(tree_.files.at(fbases)[record + sample::area_flags_offset] & sample::area_dir_flag, 0);
    ASSERT_EQ(tree_.files.count(path), 1u);
    EXPECT_EQ(tree_.files.at(path), bbs_.bytes_of(bbs_.areas[area].dir_file));
}

TEST_F(TreeDamage, LengthsAndIndexesGoPastTheirFields) {
    // The damage below goes to record 1, so the search takes the first area with at least two
    // records. It relies on the generator's options yielding one.
    std::uint32_t area = 0;
    while (bbs_.areas[area].records < 2) ++area;
    const std::string dir = bbs_.areas[area].dir_file;
    // Target numbers for the areas' .DIR files start at 8 and lie three apart, so area 1 is target
    // 11.
    const std::uint32_t dir_slot = 8 + 3 * area;
    // One past each field's largest length; desc_index INT32_MIN in record 1.
    EXPECT_EQ(apply(input({{fuzz::length_byte, 1, 0, 1 | 1 << 8},
                           {fuzz::length_byte, 2, 1, 1 | 1 << 8},
                           {fuzz::length_byte, dir_slot, 0, 1 | 1 << 8},
                           {fuzz::set_desc_index, dir_slot, 1, 0}})),
              4u);
    EXPECT_EQ(tree_.files.at("RENEGADE.DAT")[0], 41);
    EXPECT_EQ(tree_.files.at(bbs_.fbases_file)[sample::area_dir_offset], 109);
    EXPECT_EQ(tree_.files.at(dir)[0], 131);
    // Record 1 starts one record size into the file, and its index field is read from there.
    EXPECT_EQ(sample::read_le32(tree_.files.at(dir).data() + sample::file_record_size + sample::desc_index_offset),
              INT32_MIN);
}

// On a board of 148-byte records: run with the force argument, its records
// found at 148-byte steps, and the upload date's length byte reached too.
TEST_F(TreeDamage, A148ByteBoardIsForcedAndDamagedAtItsOwnOffsets) {
    sample::sample_options options;
    // The fixture's SetUp has already filled "generated", so this board gets a folder of its own
    // before it replaces `bbs_` and `tree_`.
    options.out = folder_ / "generated148";
    options.areas = 4;
    options.files = 12;
    options.layout = sample::layout_148;
    options.data_dir_string = "DATA/";
    options.area_dir_prefix = "AREAS/";
    bbs_ = sample::generate(options);
    tree_ = fuzz::tree_of(bbs_);
    EXPECT_EQ(tree_.argument, "//F");
    std::uint32_t area = 0;
    while (bbs_.areas[area].records < 2) ++area;
    const std::string dir = bbs_.areas[area].dir_file;
    const std::uint32_t dir_slot = 8 + 3 * area;
    // In the offset, the top bit selects the upload date's length byte and the low bits give the
    // record, so 0x8000 | 1 means the date of record 1.
    EXPECT_EQ(apply(input({{fuzz::length_byte, dir_slot, 0x8000 | 1, 1 | 1 << 8},
                           {fuzz::set_desc_index, dir_slot, 1, 0}})),
              2u);
    const sample::bytes& damaged = tree_.files.at(dir);
    EXPECT_EQ(damaged[148 + sample::upload_date_offset], 11);
    // With 148-byte records the index sits at byte 133 of its record, here byte 148 + 133 = 281 of
    // the file.
    EXPECT_EQ(sample::read_le32(damaged.data() + 148 + 133), INT32_MIN);
    // Record 0 keeps its date length of 10, which shows that the damage used the right record
    // step.
    EXPECT_EQ(damaged[sample::upload_date_offset], 10);
}

TEST_F(TreeDamage, ACountPastTheInputReadsTheWholeOperationsOnly) {
    std::vector<std::uint8_t> bytes = input({{fuzz::cut, 3, 1, 10}});
    // The count now claims 200 operations while only one whole one and a single stray byte follow.
    bytes[0] = 200;
    bytes.push_back(fuzz::remove_file);  // part of a second operation
    const std::size_t size = tree_.files.at(bbs_.extended_file).size();
    EXPECT_EQ(apply(bytes), 1u);
    EXPECT_EQ(tree_.files.at(bbs_.extended_file).size(), size - 10);
    EXPECT_EQ(tree_.files.count(bbs_.dat_file), 1u);
}

TEST_F(TreeDamage, RewritingATreeLeavesItsUnchangedFilesAlone) {
    fuzz::write_tree(tree_, inside_);
    // Besides proving the round trip, this snapshot is handed to the second `write_tree`, which
    // uses it to tell which files differ from the disk.
    const sample::file_tree on_disk = sample::read_tree(inside_);
    EXPECT_EQ(on_disk, bbs_.files);
    struct stat fbases_before;
    ASSERT_EQ(::stat((inside_ / bbs_.fbases_file).c_str(), &fbases_before), 0);
    // Removes the .DAT file, makes a journal from the three payload bytes and takes write
    // permission from the extended file. FBASES.DAT is not touched, so it can serve as the
    // witness.
    apply(input({{fuzz::remove_file, 1, 0, 0}, {fuzz::whole_file, 6, 0, 2 << 16}, {fuzz::make_read_only, 3, 0, 0}},
                {'j', 'n', 'l'}));
    fuzz::write_tree(tree_, inside_, on_disk);
    struct stat fbases_after;
    ASSERT_EQ(::stat((inside_ / bbs_.fbases_file).c_str(), &fbases_after), 0);
    // A file replaced by a new one would normally show another inode and one rewritten in place
    // another time, so both are compared.
    EXPECT_EQ(fbases_after.st_ino, fbases_before.st_ino);
    EXPECT_EQ(fbases_after.st_mtim.tv_nsec, fbases_before.st_mtim.tv_nsec);
    EXPECT_FALSE(fs::exists(inside_ / bbs_.dat_file));
    EXPECT_EQ(sample::read_bytes(inside_ / "DATA/veltrask.jnl"), (sample::bytes{'j', 'n', 'l'}));
    struct stat extended;
    ASSERT_EQ(::stat((inside_ / bbs_.extended_file).c_str(), &extended), 0);
    EXPECT_EQ(extended.st_mode & 0222, 0u);
}

// The journal operations know the journal's layout apart from the program;
// here the program's own reader judges what they make of a journal that the
// program wrote.
TEST_F(TreeDamage, JournalDamageGetsPastTheChecksumsAndPathsReachTheLimit) {
    // The journal's paths are relative, so the writer and the reader must both run from this
    // folder.
    fs::current_path(inside_);
    fs::create_directories("DATA");
    repair::journal_file writer;
    ASSERT_EQ(repair::journal_begin(writer, repair::board_paths_of("DATA/")).outcome, repair::journal_outcome::done);
    repair::journal_entry entry;
    const char* const paths[] = {"DATA/GAMES.DIR", "DATA/GAMES.DIR", "DATA/GAMES.OLD", "DATA/GAMES.NEW"};
    std::strcpy(entry.live.text, paths[0]);
    std::strcpy(entry.live_on_disk.text, paths[1]);
    std::strcpy(entry.backup.text, paths[2]);
    std::strcpy(entry.fresh.text, paths[3]);
    ASSERT_EQ(repair::journal_append(writer, entry).outcome, repair::journal_outcome::done);
    ASSERT_EQ(repair::journal_append(writer, entry).outcome, repair::journal_outcome::done);
    repair::journal_close(writer);
    const fs::path draft = "DATA/veltrask.jnd";
    // The damage works on the tree in memory, so the draft is brought in under the key that its
    // target number stands for.
    tree_.files[bbs_.data_folder + "/veltrask.jnd"] = sample::read_bytes(draft);

    // Entry 1's four paths at 127 characters, entry 0's new file (its fourth
    // path) at 128; a byte of entry 1's size changed; every checksum redone.
    const std::size_t draft_slot = 7;
    // For a path, the offset's low byte is the entry and its high byte the path, with 0 for all
    // four. The overwritten byte is 64 of header, 608 for entry 0 and 9 into entry 1. The
    // checksums come last, because they must cover the changes before them.
    apply(input({{fuzz::journal_path, draft_slot, 1 | 0 << 8, 2},
                 {fuzz::journal_path, draft_slot, 0 | 4 << 8, 3},
                 {fuzz::overwrite_byte, draft_slot, 64 + 608 + 9, 0x55},
                 {fuzz::journal_sums, draft_slot, 0, 0}}));
    sample::write_bytes(draft, tree_.files.at(bbs_.data_folder + "/veltrask.jnd"));

    repair::journal_file reader;
    ASSERT_TRUE(repair::journal_open(reader, draft.c_str()));
    EXPECT_EQ(reader.count, 2);
    repair::journal_entry read;
    // The checksums are right again, so this refusal has to come from the check of the path
    // itself.
    EXPECT_FALSE(repair::journal_read(reader, 0, read));  // no terminator in its field
    ASSERT_TRUE(repair::journal_read(reader, 1, read));
    const char* const read_paths[] = {read.live.text, read.live_on_disk.text, read.backup.text, read.fresh.text};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::strlen(read_paths[i]), 127u);
        // The paths were lengthened only with parts that normalising drops, so they still name the
        // original files.
        EXPECT_EQ(fs::path(read_paths[i]).lexically_normal(), fs::path(paths[i]));
    }
    // The changed byte is the second lowest of the size, so 0x55 there adds 0x55 * 256 = 21760.
    EXPECT_EQ(read.stamp.size, entry.stamp.size + (0x55 << 8));
    repair::journal_close(reader);
}

}  // namespace
