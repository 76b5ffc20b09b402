// Who owns the files a repair writes, in both builds: a board owned by the
// BBS's user and group keeps every owner, group and mode, in its live files
// and its backups and after an undo, whether root or that user repairs it;
// ACLs are kept, and a folder's default ACL adds none; a user who may write
// the board but cannot give a new file its owner or group is refused with
// nothing touched. Giving files to other users needs root: without it the
// tests skip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tests/e2e/undo_checks.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// Users and groups of no one on the test machine.
constexpr uid_t board_user = 4242;
constexpr gid_t board_group = 4243;
constexpr uid_t other_user = 4244;
constexpr gid_t other_group = 4245;

struct owner_and_mode {
    uid_t user = 0;
    gid_t group = 0;
    mode_t mode = 0;  // the permission bits
    friend bool operator==(const owner_and_mode&, const owner_and_mode&) = default;
};

std::ostream& operator<<(std::ostream& out, const owner_and_mode& o) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(o.mode));
    return out << o.user << ":" << o.group << " " << mode;
}

owner_and_mode owner_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
    return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

void give(const fs::path& path, const owner_and_mode& o) {
    if (::chown(path.c_str(), o.user, o.group) != 0 || ::chmod(path.c_str(), o.mode) != 0)
        throw std::runtime_error("cannot give away " + path.string());
}

// Every folder and file of the board to `user` and `group`: the folders
// with 0770, the files with 0660, so that the group may write them all.
void give_board(const sample::sample_bbs& bbs, uid_t user, gid_t group) {
    give(bbs.root, {user, group, 0770});
    for (const auto& entry : fs::recursive_directory_iterator(bbs.root))
        give(entry.path(), {user, group, static_cast<mode_t>(entry.is_directory() ? 0770 : 0660)});
}

// Owner and mode of every file below the root, by its path in the tree.
std::map<std::string, owner_and_mode> owners_in(const fs::path& root) {
    std::map<std::string, owner_and_mode> owners;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) owners[fs::relative(entry.path(), root).string()] = owner_of(entry.path());
    return owners;
}

void expect_every_file_owned(const sample::sample_bbs& bbs, const owner_and_mode& expected) {
    for (const auto& [path, owner] : owners_in(bbs.root)) EXPECT_EQ(owner, expected) << path;
}

// Runs the build in the tree's root as `user` and `group` (with no other
// groups) and the umask most systems give, under which a file is made 0644.
pty_result run_as(const veltrask_build& build, const sample::sample_bbs& bbs, uid_t user, gid_t group,
                  std::vector<std::string> arguments = {}) {
    pty_options options = veltrask_options(build, run_in(bbs.root).path(repair_host_path).arguments(arguments));
    options.before_exec = [user, group] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
            ::setresuid(user, user, user) != 0)
            ::_exit(126);
        ::umask(022);
    };
    return pty_run(options);
}

// A name as the run gives it: the user's or group's, or its number.
std::string user_name(uid_t user) {
    const passwd* entry = ::getpwuid(user);
    return entry != nullptr ? entry->pw_name : "user " + std::to_string(user);
}
std::string group_name(gid_t group) {
    const struct group* entry = ::getgrgid(group);
    return entry != nullptr ? entry->gr_name : std::to_string(group);
}

// getfacl's entries for the file, without its header.
std::string acl_of(const fs::path& path) {
    const std::string command = "getfacl --omit-header --absolute-names '" + path.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) throw std::runtime_error("cannot run getfacl");
    std::string text;
    std::array<char, 256> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) text += buffer.data();
    return text;
}

void set_acl(const std::string& options, const fs::path& path) {
    const std::string command = "setfacl " + options + " '" + path.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

const sample::sample_area& first_area_in_data_folder(const sample::sample_bbs& bbs) {
    for (const sample::sample_area& area : bbs.areas)
        if (!area.own_dir && area.records > 0) return area;
    throw std::runtime_error("no area with records in the data folder");
}

class owners : public ::testing::TestWithParam<veltrask_build> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the board to another user and run as that user";
        // So that the board's own user may reach the board.
        fs::permissions(temp_.path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    }

    sample::sample_bbs board(const std::string& name) {
        return make_sample(temp_.path() / name, small_tree_options(27));
    }

    temp_dir temp_;
};

TEST_P(owners, a_repair_and_its_undo_keep_every_owner_group_and_mode_run_as_root_or_as_the_board_s_user) {
    struct runner {
        const char* name;
        uid_t user;
        gid_t group;
    };
    const runner runners[] = {{"root", 0, 0}, {"the board's user", board_user, board_group}};
    for (const runner& r : runners) {
        SCOPED_TRACE(r.name);
        sample::sample_bbs bbs = board(std::string("bbs-") + (r.user == 0 ? "root" : "user"));
        const sample::repair_expectation expectation = sample::expect_repair(bbs);
        give_board(bbs, board_user, board_group);

        expect_complete_run(run_as(GetParam(), bbs, r.user, r.group), bbs, expectation);
        // The live files and extended.old and every .OLD, the backups.
        expect_every_file_owned(bbs, {board_user, board_group, 0660});

        bbs.files = expectation.tree_after;
        const pty_result undo = run_as(GetParam(), bbs, r.user, r.group, {"--undo"});
        EXPECT_TRUE(undo.exited && undo.exit_code == 0) << undo.describe() << "\n" << screen_dump(*screen_after(undo));
        EXPECT_THAT(tree_differences(undone_tree(bbs, expectation.tree_after), read_tree(bbs.root)), IsEmpty());
        expect_every_file_owned(bbs, {board_user, board_group, 0660});
    }
}

TEST_P(owners, acls_are_kept_and_a_folder_s_default_acl_adds_none) {
    sample::sample_bbs bbs = board("bbs");
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    give_board(bbs, board_user, board_group);
    const sample::sample_area& with_acl = first_area_in_data_folder(bbs);
    const std::string other = std::to_string(other_user);
    for (const std::string& file : {bbs.extended_file, with_acl.dir_file})
        set_acl("-m u:" + other + ":r,g:" + std::to_string(other_group) + ":rw", bbs.path_of(file));
    // Every file made in the data folder from now on gets an ACL of its own.
    set_acl("-d -m u:" + other + ":rw", bbs.path_of(bbs.data_folder));
    std::map<std::string, std::string> before;  // live file -> its ACL
    before[bbs.extended_file] = acl_of(bbs.path_of(bbs.extended_file));
    for (const sample::sample_area& area : bbs.areas) before[area.dir_file] = acl_of(bbs.path_of(area.dir_file));
    ASSERT_NE(before[with_acl.dir_file].find("user:" + other + ":r--"), std::string::npos) << before[with_acl.dir_file];

    expect_complete_run(run_as(GetParam(), bbs, 0, 0), bbs, expectation);

    EXPECT_EQ(acl_of(bbs.path_of(bbs.extended_file)), before[bbs.extended_file]);
    EXPECT_EQ(acl_of(bbs.path_of(bbs.extended_old_file)), before[bbs.extended_file]);
    for (const sample::sample_area& area : bbs.areas) {
        EXPECT_EQ(acl_of(bbs.path_of(area.dir_file)), before[area.dir_file]) << area.dir_file;
        if (area.records > 0) {
            EXPECT_EQ(acl_of(bbs.path_of(area.old_file)), before[area.dir_file]) << area.old_file;
        }
    }
}

TEST_P(owners, a_user_who_cannot_give_a_new_file_its_owner_or_group_is_refused_with_nothing_touched) {
    struct refusal {
        const char* name;
        uid_t user;  // who runs, with `group` and no other
        gid_t group;
        bool dir_of_another;  // the first area's .DIR belongs to other_user, the rest to the board's user
    };
    const refusal refusals[] = {
        {"a user of the board's group who is not its owner", other_user, board_group, false},
        {"the board's user outside the board's group", board_user, other_group, false},
        {"the board's user, with a .DIR of another user", board_user, board_group, true},
    };
    for (std::size_t i = 0; i < std::size(refusals); ++i) {
        const refusal& r = refusals[i];
        SCOPED_TRACE(r.name);
        sample::sample_bbs bbs = board("bbs" + std::to_string(i));
        give_board(bbs, board_user, board_group);
        const sample::sample_area& area = first_area_in_data_folder(bbs);
        // The file named is the first whose new copy the run cannot give away.
        std::string named = bbs.data_dir_string + "extended.dat";
        std::string holder = user_name(board_user);
        if (r.dir_of_another) {
            give(bbs.path_of(area.dir_file), {other_user, board_group, 0660});
            named = area_path(bbs, area, ".DIR");
            holder = user_name(other_user);
        }
        const std::vector<std::string> messages =
            r.group == board_group
                ? std::vector<std::string>{"\"" + named + "\" belongs to " + holder + ".",
                                           "Its new copy cannot be given that owner: run VELTRASK as " + holder +
                                               " or as root."}
                : std::vector<std::string>{"\"" + named + "\" belongs to the group " + group_name(board_group) + ".",
                                           "Its new copy cannot be given that group: run VELTRASK as a member or "
                                           "as root."};
        const auto owners_before = owners_in(bbs.root);

        const pty_result result = run_as(GetParam(), bbs, r.user, r.group);

        const auto screen = screen_after(result);
        EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe() << "\n" << screen_dump(*screen);
        expect_messages(*screen, {messages[0], messages[1], nothing_replaced_line}, 14);
        expect_originals_untouched(bbs);
        EXPECT_EQ(owners_in(bbs.root), owners_before);
    }
}

INSTANTIATE_TEST_SUITE_P(builds, owners, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
