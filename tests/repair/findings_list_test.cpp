// The lines of the check's list of findings: the fields in their order, the
// empty fields of a finding with no area or record, and names and paths
// written byte for byte but for the escaped bytes.
#include <gtest/gtest.h>

#include <string>

#include "repair/io/findings_list.h"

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

}  // namespace
}  // namespace repair
