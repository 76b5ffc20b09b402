// The local time of the final screen's record: the zone's offset, east and
// west of UTC, by half hours too, and a date on the other side of a year's
// end from UTC's.
#include "platform/console/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

class local_time : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        had_zone_ = zone != nullptr;
        if (had_zone_) saved_zone_ = zone;
    }
    void TearDown() override {
        if (had_zone_)
            setenv("TZ", saved_zone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_zone_ = false;
    std::string saved_zone_;
};

TEST_F(local_time, is_the_zones_date_and_time_with_its_offset) {
    // 2026-01-01T05:00:00Z and 2026-12-31T20:15:30Z.
    constexpr std::time_t new_year_morning = 1767243600;
    constexpr std::time_t new_year_eve = 1798748130;
    const struct {
        const char* zone;
        std::time_t moment;
        const char* expected;
    } cases[] = {
        {"UTC0", new_year_morning, "2026-01-01T05:00:00+00:00"},
        {"HST10", new_year_morning, "2025-12-31T19:00:00-10:00"},
        {"NST3:30", new_year_morning, "2026-01-01T01:30:00-03:30"},
        {"IST-5:30", new_year_eve, "2027-01-01T01:45:30+05:30"},
        {"XST-14", new_year_eve, "2027-01-01T10:15:30+14:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(console::local_time_iso8601(c.moment), c.expected);
    }
}

}  // namespace
