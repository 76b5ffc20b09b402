// Name matching ignoring ASCII case: a name matches only a name of its own
// length, and a pattern only names it spells out, so that no look-alike
// (extended.old.keep for extended.old) is ever taken for the run's file.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_services.h"
#include "platform/posix/host_path.h"
#include "platform/shared/name_match.h"
#include "tests/platform/platform_fixture.h"

namespace platform_tests {
namespace {

using platform::shared::name_matches_pattern;
using platform::shared::names_equal_ignoring_case;

TEST(name_match, equal_ignoring_case_takes_only_the_same_name) {
    struct name_case {
        const char* a;
        const char* b;
        bool equal;
    };
    const name_case cases[] = {
        {"extended.old", "EXTENDED.OLD", true},
        {"GENERAL.DIR", "general.dir", true},
        {"", "", true},
        {"extended.old", "extended.old.keep", false},
        {"extended.old.keep", "extended.old", false},
        {"GENERAL.OLD", "GENERAL.OLD.2019", false},
        {"GENERAL.DIR", "GENERAL.DIR.SAV", false},
        {"EXTENDED.DAT", "EXTENDED.DAT.BAK", false},
        {"extended.ol", "extended.old", false},
        {"GENERAL.DIR", "GENERAL.DIS", false},
        {"", "a", false},
        // Only A-Z and a-z fold; other bytes compare exactly.
        {"\x8E" "X.DIR", "\x84" "X.DIR", false},
        {"[.DIR", "{.DIR", false},
        {"@.DIR", "`.DIR", false},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(names_equal_ignoring_case(c.a, c.b), c.equal) << '"' << c.a << "\" and \"" << c.b << '"';
        EXPECT_EQ(names_equal_ignoring_case(c.b, c.a), c.equal) << '"' << c.b << "\" and \"" << c.a << '"';
    }
}

TEST(name_match, a_pattern_matches_only_what_it_spells_out) {
    struct pattern_case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const pattern_case cases[] = {
        {"GENERAL.NEW", "*.NEW", true},
        {"general.new", "*.NEW", true},
        {".NEW", "*.NEW", true},
        {"GENERAL.NEW.1", "*.NEW", false},
        {"GENERAL.NEWS", "*.NEW", false},
        {"GENERAL.DIR.SAV", "*.DIR", false},
        {"EXTENDED.DAT.BAK", "EXTENDED.DAT", false},
        {"extended.old.keep", "extended.old", false},
        {"GENERAL.OLD.2019", "GENERAL.???", false},
        {"GENERAL.OLD", "GENERAL.???", true},
        {"README", "*.*", true},
        {"GENERAL.OLD.2019", "*.*", true},
    };
    for (const pattern_case& c : cases)
        EXPECT_EQ(name_matches_pattern(c.name, c.pattern), c.matches) << '"' << c.name << "\" and " << c.pattern;
}

class name_lookup : public platform_test {};

// Look-alikes beside the file itself: a lookup of the name finds the file
// whatever the spelling asked for, and nothing else; where only look-alikes
// are there, it finds nothing.
TEST_F(name_lookup, a_name_never_resolves_to_a_look_alike) {
    for (const char* name : {"extended.old.keep", "EXTENDED.DAT.BAK", "GENERAL.OLD.2019", "GENERAL.DIR.SAV"})
        write_file(name, "mine");
    write_file("GENERAL.DIR", "live");
    struct lookup_case {
        const char* asked;
        const char* found;  // nullptr: nothing there
    };
    const lookup_case cases[] = {
        {"general.dir", "GENERAL.DIR"}, {"GENERAL.DIR", "GENERAL.DIR"}, {"extended.old", nullptr},
        {"EXTENDED.DAT", nullptr},      {"GENERAL.OLD", nullptr},
    };
    for (const lookup_case& c : cases) {
        SCOPED_TRACE(c.asked);
        std::string host;
        ASSERT_TRUE(platform::posix::host_path_of(path(c.asked).c_str(), host));
        EXPECT_EQ(platform::file_access(path(c.asked).c_str(), platform::access_exists) == 0, c.found != nullptr);
        if (c.found != nullptr) {
            EXPECT_EQ(host, path(c.found));
        }
    }
    // Deleting a name that is not there removes nothing.
    for (const char* absent : {"extended.old", "EXTENDED.DAT", "GENERAL.OLD"})
        EXPECT_NE(platform::delete_file(path(absent).c_str()), 0) << absent;
    for (const char* name : {"extended.old.keep", "EXTENDED.DAT.BAK", "GENERAL.OLD.2019", "GENERAL.DIR.SAV"})
        EXPECT_EQ(read_file(name), "mine") << name;
}

}  // namespace
}  // namespace platform_tests
