// The power-cut model on a small tree: which names and which bytes each
// kind of tree keeps of changes that were synced and that were not.
#include "tests/power_cut/disk_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <sys/stat.h>

#include "tests/e2e/sample_tree.h"

namespace power_cut {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

using text_tree = std::map<std::string, std::string>;

host_identity identity_of(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// A tree of "a" (holding "old") and an empty folder "d"; a new file's
// identity is made up, as the model only matches it.
class power_cut_model : public ::testing::Test {
protected:
    power_cut_model() {
        fs::create_directories(temp_.path() / "tree" / "d");
        e2e::write_bytes(temp_.path() / "tree" / "a", {'o', 'l', 'd'});
    }

    text_tree tree_after(const disk_model& model, cut_choice choice) {
        // write_tree makes the folder itself and fails if it exists, so each tree gets a new
        // number.
        const fs::path out = temp_.path() / ("out" + std::to_string(++trees_));
        model.write_tree(out.string(), choice);
        text_tree result;
        for (const auto& [path, content] : e2e::read_tree(out)) result[path] = std::string(content.begin(), content.end());
        return result;
    }

    // The trees of mixes with seeds 1 to 60.
    std::set<text_tree> mixed_trees(const disk_model& model) {
        // Equal trees fall together in the set, leaving only the distinct outcomes.
        std::set<text_tree> trees;
        for (std::uint64_t seed = 1; seed <= 60; ++seed) trees.insert(tree_after(model, {cut_mode::mixed, seed}));
        return trees;
    }

    std::string root() const { return (temp_.path() / "tree").string(); }

    e2e::temp_dir temp_;
    int trees_ = 0;
};

TEST_F(power_cut_model, a_new_file_keeps_its_name_only_once_its_folder_is_synced_and_then_some_earlier_write) {
    disk_model model(root());
    const int file = model.new_file({0, 1});
    model.names_changed({{0, "new", file}});
    model.written(file, 0, "abc", 3);
    model.written(file, 3, "def", 3);
    // Folder 0 has one change and none synced, so "new" is missing whatever became of its data.
    EXPECT_THAT(tree_after(model, {cut_mode::synced, 0}), ElementsAre(Pair("a", "old")));
    EXPECT_THAT(tree_after(model, {cut_mode::written, 0}), ElementsAre(Pair("a", "old"), Pair("new", "abcdef")));

    // Only the name is synced here. The file still has two changes and a synced count of 0, so the
    // synced tree holds "new" with no bytes.
    model.folder_synced(0);
    EXPECT_THAT(tree_after(model, {cut_mode::synced, 0}), ElementsAre(Pair("a", "old"), Pair("new", "")));
    std::set<std::string> contents;
    for (const text_tree& tree : mixed_trees(model)) {
        // This stops the test before at() would throw on a missing name.
        ASSERT_EQ(tree.count("new"), 1u);
        contents.insert(tree.at("new"));
    }
    // Reaching 0, 1 or 2 of the two writes gives these three contents. "abc" needs exactly one
    // write, which about one mix in nine gives; the seeds are fixed, so each run sees the same
    // mixes.
    EXPECT_EQ(contents, (std::set<std::string>{"", "abc", "abcdef"}));

    model.file_synced(file);
    EXPECT_THAT(tree_after(model, {cut_mode::synced, 0}), ElementsAre(Pair("a", "old"), Pair("new", "abcdef")));
}

TEST_F(power_cut_model, a_rename_in_a_folder_is_all_or_nothing_and_a_delete_stands_once_synced) {
    disk_model model(root());
    const int a = *model.file_of(identity_of(root() + "/a"));
    // Both names go in one call and so form one change of the folder. Two calls would make two
    // changes, and a mix could then show neither name.
    model.names_changed({{0, "a", std::nullopt}, {0, "b", a}});
    EXPECT_THAT(tree_after(model, {cut_mode::synced, 0}), ElementsAre(Pair("a", "old")));
    EXPECT_THAT(tree_after(model, {cut_mode::written, 0}), ElementsAre(Pair("b", "old")));
    for (const text_tree& tree : mixed_trees(model))
        EXPECT_THAT(tree, AnyOf(ElementsAre(Pair("a", "old")), ElementsAre(Pair("b", "old"))));

    // The folder now has two changes and none synced: replaying none gives "a", replaying both
    // gives an empty listing. The file's own content never changes here.
    model.names_changed({{0, "b", std::nullopt}});
    EXPECT_THAT(tree_after(model, {cut_mode::synced, 0}), ElementsAre(Pair("a", "old")));
    EXPECT_THAT(tree_after(model, {cut_mode::written, 0}), IsEmpty());
    model.folder_synced(0);
    EXPECT_THAT(tree_after(model, {cut_mode::synced, 0}), IsEmpty());
}

TEST_F(power_cut_model, a_sync_of_the_file_system_keeps_everything_written_in_every_folder) {
    disk_model model(root());
    const int d = *model.folder_of(identity_of(root() + "/d"));
    const int a = *model.file_of(identity_of(root() + "/a"));
    model.cut(a, 1);
    // The cut leaves "o"; the write at 3 then fills bytes 1 and 2 with zeros, four bytes in all.
    model.written(a, 3, "!", 1);  // past the end: a hole of zero bytes
    const int file = model.new_file({0, 1});
    model.names_changed({{d, "new", file}});
    model.written(file, 0, "abc", 3);
    // One call covers the root, "d" and both files, so even the synced tree has everything.
    model.all_synced();
    EXPECT_THAT(tree_after(model, {cut_mode::synced, 0}),
                ElementsAre(Pair("a", std::string("o\0\0!", 4)), Pair("d/new", "abc")));
}

}  // namespace
}  // namespace power_cut
