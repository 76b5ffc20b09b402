// The lines of the check's list of findings: the fields in their order, the
// empty fields of a finding with no area or record, and names and paths
// written byte for byte but for the escaped bytes; and its JSON Lines form:
// numbers, nulls, names from code page 437, and a path's bytes beside it
// where the path is not UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "repair/findings/findings_list.h"

namespace repair {
namespace {

TEST(findings_list, escapes_backslashes_tabs_line_ends_and_control_bytes_only) {
    struct escape_case {
        std::string bytes;
        std::string written;
    };
    const escape_case cases[] = {
        {"GENERAL.DIR", "GENERAL.DIR"},
        {"C:\\RG\\DATA\\", "C:\\\\RG\\\\DATA\\\\"},
        {"A\tB", "A\\tB"},
        {"A\nB\rC\r\n", "A\\nB\\rC\\r\\n"},
        {std::string("\x00\x01\x1b\x1f", 4), "\\x00\\x01\\x1B\\x1F"},
        {"\\t", "\\\\t"},  // doubled, so a backslash never reads as the start of an escape
        {" ~\x7f\x80\xf9\xff", " ~\x7f\x80\xf9\xff"},  // 32 and above as they are
        {"", ""},
    };
    for (const escape_case& c : cases) {
        std::string text = "=";
        append_escaped(text, c.bytes);
        EXPECT_EQ(text, "=" + c.written) << c.written;
    }
}

TEST(findings_list, lines_carry_seven_fields_and_leave_out_what_a_finding_lacks) {
    EXPECT_STREQ(findings_list_header, "area\tarea_name\tpath\trecord\tfile_name\tfinding\tdetail\n");
    struct line_case {
        finding_line line;
        std::string text;
    };
    const line_case cases[] = {
        {{3, "Uploads\t2", "D:\\A\\NEW.DIR", 17, "FILE\n.ZIP", finding_kind::block_outside, "-5"},
         "3\tUploads\\t2\tD:\\\\A\\\\NEW.DIR\t17\tFILE\\n.ZIP\tblock-outside\t-5\n"},
        {{1, "Main", "GENERAL.DIR", 2, "B.ZIP", finding_kind::block_shared, "area 1 record 1"},
         "1\tMain\tGENERAL.DIR\t2\tB.ZIP\tblock-shared\tarea 1 record 1\n"},
        {{2, "Main", "X.DIR", 0, "ignored", finding_kind::part_record, "37"}, "2\tMain\tX.DIR\t\t\tpart-record\t37\n"},
        {{2, "Main", "X.NEW", 0, {}, finding_kind::stray_new, {}}, "2\tMain\tX.NEW\t\t\tstray-new\t\n"},
        {{0, "ignored", "/d/EXTENDED.DAT", 0, {}, finding_kind::linked, "hard, 2 names"},
         "\t\t/d/EXTENDED.DAT\t\t\tlinked\thard, 2 names\n"},
        {{0, {}, "/d/veltrask.jnl", 0, {}, finding_kind::journal, {}}, "\t\t/d/veltrask.jnl\t\t\tjournal\t\n"},
        {{4, "", "Y.DIR", 0, {}, finding_kind::record_size, "148"}, "4\t\tY.DIR\t\t\trecord-size\t148\n"},
    };
    for (const line_case& c : cases) EXPECT_EQ(findings_list_line(c.line), c.text);
}

TEST(findings_list, json_lines_carry_numbers_nulls_and_names_read_as_code_page_437) {
    struct json_case {
        finding_line line;
        std::string text;
    };
    const json_case cases[] = {
        {{3, "Up\"loads\"\t\x01\x7f\\", "/srv/bbs/\xc3\x9c\tNEW.DIR", 17, "\x9a" "BER\xe1\xff.ZIP",
          finding_kind::block_outside, "-5"},
         "{\"area\":3,\"area_name\":\"Up\\\"loads\\\"\\t\\u0001\\u007f\\\\\","
         "\"path\":\"/srv/bbs/\xc3\x9c\\tNEW.DIR\",\"record\":17,"
         "\"file_name\":\"\xc3\x9c" "BER\xc3\x9f\xc2\xa0.ZIP\",\"finding\":\"block-outside\",\"detail\":\"-5\"}\n"},
        {{1, "Main", "/d/A.DIR", 2, "B.ZIP", finding_kind::block_shared, "area 1 record 1"},
         "{\"area\":1,\"area_name\":\"Main\",\"path\":\"/d/A.DIR\",\"record\":2,\"file_name\":\"B.ZIP\","
         "\"finding\":\"block-shared\",\"detail\":\"area 1 record 1\"}\n"},
        {{2, "", "/d/X.NEW", 0, "ignored", finding_kind::stray_new, {}},
         "{\"area\":2,\"area_name\":null,\"path\":\"/d/X.NEW\",\"record\":null,\"file_name\":null,"
         "\"finding\":\"stray-new\",\"detail\":null}\n"},
        {{0, "ignored", "/d/veltrask.jnl", 0, {}, finding_kind::journal, {}},
         "{\"area\":null,\"area_name\":null,\"path\":\"/d/veltrask.jnl\",\"record\":null,\"file_name\":null,"
         "\"finding\":\"journal\",\"detail\":null}\n"},
        {{4, "\b\f\n\r\x1b", "/d/\x9a" "BER.DIR", 0, {}, finding_kind::record_size, "148"},
         "{\"area\":4,\"area_name\":\"\\b\\f\\n\\r\\u001b\",\"path\":\"/d/\xc3\x9c" "BER.DIR\","
         "\"path_bytes\":\"2f642f9a4245522e444952\",\"record\":null,\"file_name\":null,"
         "\"finding\":\"record-size\",\"detail\":\"148\"}\n"},
    };
    for (const json_case& c : cases) EXPECT_EQ(findings_json_line(c.line), c.text);
}

// A path that is not UTF-8 gets its bytes in hex beside it; valid UTF-8 of
// every length stands as it is.
TEST(findings_list, json_paths_that_are_not_utf8_carry_their_bytes) {
    struct path_case {
        std::string path;
        bool utf8;
    };
    const path_case cases[] = {
        {"/a/\xc2\xa0\xdf\xbf", true},            // two bytes, lowest and highest
        {"/a/\xe0\xa0\x80\xed\x9f\xbf\xef\xbf\xbf", true},  // three, around the surrogates
        {"/a/\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true},  // four, up to U+10FFFF
        {"/a/\x80", false},                          // a continuation byte alone
        {"/a/\xc0\xaf", false},                      // an overlong '/'
        {"/a/\xe0\x9f\xbf", false},                  // an overlong three-byte form
        {"/a/\xed\xa0\x80", false},                  // a surrogate
        {"/a/\xf4\x90\x80\x80", false},              // past U+10FFFF
        {"/a/\xf5\x80\x80\x80", false},
        {"/a/\xe2\x82", false},                      // cut short at the end
        {"/a/\xe2\x82/", false},                     // and before another byte
        {"/a/\xc3\x9c\x9a", false},                  // valid, then not
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        const std::string text = findings_json_line({0, {}, c.path, 0, {}, finding_kind::linked, "symbolic"});
        const std::size_t bytes_key = text.find(",\"path_bytes\":\"");
        if (c.utf8) {
            EXPECT_EQ(bytes_key, std::string::npos) << text;
            EXPECT_NE(text.find(",\"path\":\"" + c.path + "\","), std::string::npos) << text;
            continue;
        }
        static const char hex[] = "0123456789abcdef";
        std::string hexed;
        for (const char byte : c.path)
            hexed += {hex[static_cast<unsigned char>(byte) >> 4], hex[static_cast<unsigned char>(byte) & 15]};
        EXPECT_NE(text.find(",\"path_bytes\":\"" + hexed + "\",\"record\":"), std::string::npos) << text;
    }
    // Cut short by the path's end, where the bytes beyond it would complete the sequence.
    const std::string longer = "/a/\xe2\x82\xac";
    const std::string_view cut = std::string_view(longer).substr(0, longer.size() - 1);
    EXPECT_NE(findings_json_line({0, {}, cut, 0, {}, finding_kind::linked, {}}).find(",\"path_bytes\":\"2f612fe282\","),
              std::string::npos);
}

}  // namespace
}  // namespace repair
