// The paths of the board's files and of an area's, as every pass opens them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "repair/formats/area_paths.h"
#include "repair/formats/board_paths.h"
#include "repair/formats/records.h"

namespace repair {
namespace {

// Each name as the run has always spelt it: renames keep the live file's
// spelling on disk, so a name's letter case shows in every message and in
// each file the run creates.
TEST(BoardPaths, EachFileIsTheDataDirectoryFollowedByItsName) {
    for (const std::string data_dir : {"C:\\RG\\DATA\\", "DATA/", ""}) {
        const board_paths board = board_paths_of(data_dir.c_str());
        EXPECT_EQ(board.data_dir.text, data_dir);
        EXPECT_EQ(board.folder.text, data_dir + ".");
        EXPECT_EQ(board.fbases.text, data_dir + "FBASES.DAT");
        EXPECT_EQ(board.extended.text, data_dir + "extended.dat");
        EXPECT_EQ(board.extended_new.text, data_dir + "extended.new");
        EXPECT_EQ(board.extended_old.text, data_dir + "extended.old");
        EXPECT_EQ(board.journal.text, data_dir + "veltrask.jnl");
        EXPECT_EQ(board.journal_draft.text, data_dir + "veltrask.jnd");
    }
}

// An area record naming its .DIR `dir_name`, in `own_dir` when that is not
// empty.
area_record area_naming(const std::string& dir_name, const std::string& own_dir) {
    area_record area{};
    area.bytes[dir_name_offset] = static_cast<std::uint8_t>(dir_name.size());
    std::memcpy(area.bytes + dir_name_offset + 1, dir_name.data(), dir_name.size());
    area.bytes[area_dir_offset] = static_cast<std::uint8_t>(own_dir.size());
    std::memcpy(area.bytes + area_dir_offset + 1, own_dir.data(), own_dir.size());
    if (!own_dir.empty()) area.bytes[area_flags_offset] |= area_dir_flag;
    return area;
}

TEST(BoardPaths, AnAreasFilesLieBesideItsDirInItsOwnDirectoryOrTheDataDirectory) {
    struct area_case {
        const char* name;
        std::string dir_name, own_dir;
        std::string stem;  // each file's path but its extension
    };
    const std::vector<area_case> cases = {
        {"in the data directory", "GAMES", "", "C:\\RG\\DATA\\GAMES"},
        {"in its own directory", "UTILS", "D:\\FILES\\UTILS\\", "D:\\FILES\\UTILS\\UTILS"},
        {"with no base name", "", "", "C:\\RG\\DATA\\"},
    };
    const board_paths board = board_paths_of("C:\\RG\\DATA\\");
    for (const area_case& c : cases) {
        area_record area = area_naming(c.dir_name, c.own_dir);
        const area_file_paths files = area_files_of(area, area_dir_name(area), board);
        EXPECT_EQ(files.dir.text, c.stem + ".DIR") << c.name;
        EXPECT_EQ(files.fresh.text, c.stem + ".NEW") << c.name;
        EXPECT_EQ(files.backup.text, c.stem + ".OLD") << c.name;
    }
}

}  // namespace
}  // namespace repair
