// Cron expressions: next fire times in a zone with daylight-saving changes, names, steps, the
// day-of-month / day-of-week rule, and the refusals with their texts.
#include <gtest/gtest.h>

#include <string>

#include "mgd/agents/cron.hpp"

namespace {

namespace cron = mgd::agents::cron;
namespace zones = mgd::agents::zones;
using namespace std::chrono;

// Milliseconds of a wall-clock time in the zone (a time that exists once).
std::int64_t at(zones::Zone zone, int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
    auto wall = date::local_days(date::year(y) / date::month(mo) / date::day(d)) + hours(h) + minutes(mi) + seconds(s);
    return *zones::instant(zone, wall);
}

zones::Zone berlin() { return *zones::find("Europe/Berlin"); }

struct Case {
    const char* expression;
    std::int64_t after;
    std::optional<std::int64_t> next;
};

TEST(Cron, NextFireTimes) {
    auto z = berlin();
    // 2026-03-06 is a Friday; Berlin skips 02:00-03:00 on 2026-03-29 and repeats 02:00-03:00 on
    // 2026-10-25.
    const Case cases[] = {
        {"*/15 * * * *", at(z, 2026, 3, 2, 10, 7, 30), at(z, 2026, 3, 2, 10, 15)},
        {"*/15 * * * *", at(z, 2026, 3, 2, 10, 15), at(z, 2026, 3, 2, 10, 30)},
        {"0 9 * * mon-fri", at(z, 2026, 3, 6, 9, 0), at(z, 2026, 3, 9, 9, 0)},
        {"0 9 * * MON-Fri", at(z, 2026, 3, 6, 8, 0), at(z, 2026, 3, 6, 9, 0)},
        // The OR rule: the 1st of the month or any Monday; 2026-03-02 is a Monday.
        {"0 12 1 * mon", at(z, 2026, 2, 24, 13, 0), at(z, 2026, 3, 1, 12, 0)},
        {"0 12 1 * mon", at(z, 2026, 3, 1, 13, 0), at(z, 2026, 3, 2, 12, 0)},
        // A stepped star switches to AND: only days that are both, that is every Monday.
        {"0 12 */1 * mon", at(z, 2026, 2, 24, 13, 0), at(z, 2026, 3, 2, 12, 0)},
        {"0 12 * * 7", at(z, 2026, 3, 2, 0, 0), at(z, 2026, 3, 8, 12, 0)},
        {"0 12 * * sun", at(z, 2026, 3, 2, 0, 0), at(z, 2026, 3, 8, 12, 0)},
        {"0 12 * * 0", at(z, 2026, 3, 2, 0, 0), at(z, 2026, 3, 8, 12, 0)},
        {"5/20 * * * *", at(z, 2026, 3, 2, 10, 6), at(z, 2026, 3, 2, 10, 25)},
        {"5/20 * * * *", at(z, 2026, 3, 2, 10, 26), at(z, 2026, 3, 2, 10, 45)},
        {"5/1 * * * *", at(z, 2026, 3, 2, 10, 6), at(z, 2026, 3, 2, 11, 5)},
        {"0 0 1 jan *", at(z, 2026, 3, 2, 10, 6), at(z, 2027, 1, 1, 0, 0)},
        {"30 8 * feb,Mar *", at(z, 2026, 3, 31, 9, 0), at(z, 2027, 2, 1, 8, 30)},
        // 02:00 does not exist on the night the clocks go forward: the next night's.
        {"0 2 * * *", at(z, 2026, 3, 28, 12, 0), at(z, 2026, 3, 30, 2, 0)},
        {"30 2 * * *", at(z, 2026, 3, 28, 12, 0), at(z, 2026, 3, 30, 2, 30)},
        // 02:30 occurs twice when they go back: the earlier one (summer time, UTC+2).
        {"30 2 * * *", at(z, 2026, 10, 24, 12, 0), date::sys_days(date::year(2026) / 10 / 25).time_since_epoch() / 1ms +
                                                       30 * 60'000},
        {"0 0 30 2 *", at(z, 2026, 3, 2, 0, 0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(cron::next_fire(c.expression, c.after, z), c.next);
    }
}

TEST(Cron, RefusedExpressions) {
    const std::pair<const char*, const char*> cases[] = {
        {"30-10 * * * *", "30-10 is outside 0-59"},
        {"* * *", "* * * is not a 5-field cron expression"},
        {"* * * * * *", "* * * * * * is not a 5-field cron expression"},
        {"*/0 * * * *", "*/0 has a zero step"},
        {"60 * * * *", "60 is outside 0-59"},
        {"* 24 * * *", "24 is outside 0-23"},
        {"* * 0 * *", "0 is outside 1-31"},
        {"* * * 13 *", "13 is outside 1-12"},
        {"* * * * 8", "8 is outside 0-7"},
        {"x * * * *", "invalid digit found in string"},
        {"1,,2 * * * *", "cannot parse integer from empty string"},
        {"*/ * * * *", "cannot parse integer from empty string"},
        {"*/- * * * *", "invalid digit found in string"},
        {"99999999999 * * * *", "number too large to fit in target type"},
        {"* * * foo *", "invalid digit found in string"},
    };
    for (const auto& [expression, text] : cases) {
        SCOPED_TRACE(expression);
        try {
            cron::next_fire(expression, 0, berlin());
            ADD_FAILURE() << "accepted";
        } catch (const cron::Error& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
    }
}

TEST(Cron, FieldsAndValues) {
    EXPECT_EQ(cron::field("5/20", 0, 59), (1ull << 5) | (1ull << 25) | (1ull << 45));
    EXPECT_EQ(cron::field("1-3,7", 0, 59), 0b10001110ull);
    EXPECT_EQ(cron::value("+7", 0), 7u);
    EXPECT_EQ(cron::value("Wed", 0, {"sun", "mon", "tue", "wed"}), 3u);
}

} // namespace
