// Names outside ASCII on POSIX: Renegade wrote its names under DOS in code
// page 437 (Ü is byte 0x9A); a board keeps those bytes on disk, or after a
// copy through NTFS, dosemu2 or a Samba share their UTF-8 spelling. Both
// are found by the board's bytes, and the files made beside a .DIR take
// its spelling.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_services.h"
#include "platform/shared/code_page_437.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::shared::cp437_of_utf8;
using platform::shared::utf8_of_cp437;

// ÜBER and ÄRGER as FBASES.DAT holds them, and in UTF-8.
const std::string uber = "\x9A" "BER";
const std::string utf8_uber = "\xC3\x9C" "BER";
const std::string aerger = "\x8E" "RGER";
const std::string utf8_aerger = "\xC3\x84" "RGER";

TEST(cp437_spelling, names_turn_into_utf8_and_back) {
    struct spelling {
        std::string cp437, utf8;
    };
    const spelling spellings[] = {
        {"AREA001.DIR", "AREA001.DIR"},
        {uber + ".DIR", utf8_uber + ".DIR"},
        {"\x81" "\x84" "\x94" "\xE1", "\xC3\xBC" "\xC3\xA4" "\xC3\xB6" "\xC3\x9F"},  // üäöß
        {"\xF9" "\xFF" "\xB0", "\xE2\x88\x99" "\xC2\xA0" "\xE2\x96\x91"},            // ∙, no-break space, ░
        {"\x01" "\x7F", "\x01" "\x7F"},  // control bytes stay bytes in a name, not glyphs
    };
    for (const spelling& s : spellings) {
        EXPECT_EQ(utf8_of_cp437(s.cp437), s.utf8);
        std::string back;
        EXPECT_TRUE(cp437_of_utf8(s.utf8, back)) << s.utf8;
        EXPECT_EQ(back, s.cp437);
    }
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::string name(1, static_cast<char>(byte));
        std::string back;
        EXPECT_TRUE(cp437_of_utf8(utf8_of_cp437(name), back) && back == name) << byte;
    }
    for (const std::string& not_cp437 : {std::string("\xC5\xA0"), uber, std::string("\xC3")}) {  // Š, a raw byte, cut
        std::string back;
        EXPECT_FALSE(cp437_of_utf8(not_cp437, back)) << not_cp437;
    }
}

class cp437_names_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        set_env("VELTRASK_DRIVE_D", root().c_str());
    }
};

std::string disk_name(const std::string& path) {
    char name[platform::search_name_size];
    return platform::disk_name_of(path.c_str(), name, sizeof name) == 0 ? name : "(none)";
}

void make_file(const char* path) {
    platform::stream* made = platform::open_shared(path, "wb", platform::deny_read_write);
    ASSERT_NE(made, nullptr) << path;
    EXPECT_EQ(platform::stream_close(made), 0);
}

// One board's names stored each way: ÜBER.DIR in the data folder, and
// ÄRGER.DIR in an area folder named ÄRGER. A repair's steps on them: the
// .NEW made, the .DIR renamed to .OLD, the .NEW to the .DIR's name on disk.
TEST_F(cp437_names_test, a_dir_stored_in_either_spelling_is_found_and_its_new_files_follow_it) {
    struct storage {
        std::string folder;        // the data folder of the board so stored
        std::string uber, aerger;  // the names on disk
    };
    const storage storages[] = {{"CP437", uber, aerger}, {"UTF8", utf8_uber, utf8_aerger}};
    for (const storage& s : storages) {
        SCOPED_TRACE(s.folder);
        const std::string& folder = s.folder;
        make_directory(folder);
        make_directory(folder + "/" + s.aerger);
        write_file(folder + "/" + s.uber + ".DIR", "uber");
        write_file(folder + "/" + s.aerger + "/" + s.aerger + ".DIR", "aerger");

        const std::string data = "D:\\" + folder + "\\";
        for (const std::string& dir : {data + uber, data + aerger + "\\" + aerger}) {
            SCOPED_TRACE(dir);
            for (const std::string& asked : {dir + ".DIR", dir + ".dir"})
                EXPECT_EQ(platform::file_access(asked.c_str(), platform::access_exists), 0) << asked;
            const std::string on_disk = disk_name(dir + ".dir");
            EXPECT_EQ(on_disk, dir.substr(dir.rfind('\\') + 1) + ".DIR") << "in the program's code page";

            make_file((dir + ".NEW").c_str());
            ASSERT_EQ(platform::rename_file((dir + ".DIR").c_str(), (dir + ".OLD").c_str()), 0);
            const std::string live_on_disk = dir.substr(0, dir.rfind('\\') + 1) + on_disk;
            ASSERT_EQ(platform::rename_file((dir + ".NEW").c_str(), live_on_disk.c_str()), 0);
        }
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{s.aerger, s.uber + ".DIR", s.uber + ".OLD"}));
        EXPECT_EQ(names_in(folder + "/" + s.aerger), (std::vector<std::string>{s.aerger + ".DIR", s.aerger + ".OLD"}));
        EXPECT_EQ(read_file(folder + "/" + s.uber + ".OLD"), "uber");
    }
}

// The board's own bytes win over their UTF-8 spelling; a name outside
// ASCII beside no entry of its base name keeps the bytes given.
TEST_F(cp437_names_test, the_bytes_as_they_stand_come_first) {
    write_file(uber + ".DIR", "bytes");
    write_file(utf8_uber + ".DIR", "utf-8");
    write_file(utf8_aerger + ".DIR", "utf-8");
    platform::stream* dir = platform::open_shared(("D:\\" + uber + ".DIR").c_str(), "rb", platform::deny_none);
    ASSERT_NE(dir, nullptr);
    char bytes[5];
    EXPECT_EQ(platform::stream_read(bytes, 1, 5, dir), 5u);
    EXPECT_EQ(std::string(bytes, 5), "bytes");
    platform::stream_close(dir);

    make_file(("D:\\" + uber + ".NEW").c_str());
    make_file("D:\\\x9A" "NEU.DAT");
    EXPECT_EQ(names_in(), (std::vector<std::string>{uber + ".DIR", uber + ".NEW", "\x9A" "NEU.DAT", utf8_aerger + ".DIR",
                                                    utf8_uber + ".DIR"}));
}

}  // namespace
}  // namespace platform_tests
