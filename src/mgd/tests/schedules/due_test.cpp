// Due times in local time, on fixed zones: daily times across weekdays and clock changes, and
// every-N-minutes inside windows, overnight ones included.
#include <gtest/gtest.h>

#include <chrono>

#include "mgd/schedules/due.hpp"

namespace mgd::schedules {
namespace {

namespace sch = mg_proto::schedule;
using namespace std::chrono;
using W = sch::Weekday;

Zone berlin() { return date::locate_zone("Europe/Berlin"); }

// The instant of an unambiguous Berlin wall-clock reading, to the millisecond.
std::int64_t at(int y, unsigned m, unsigned d, int h, int min, int s = 0, int ms = 0) {
    auto local = date::local_days{date::year{y} / date::month{m} / date::day{d}} + hours{h} + minutes{min} +
                 seconds{s} + milliseconds{ms};
    return date::make_zoned(berlin(), local).get_sys_time().time_since_epoch().count();
}

sch::ScheduleFrequency daily(std::string time, std::vector<W> days = {}) {
    return sch::DailyFrequency{std::move(time), std::move(days)};
}
sch::ScheduleFrequency every(std::uint32_t m, std::optional<sch::ScheduleWindow> w = std::nullopt) {
    return sch::EveryFrequency{m, std::move(w)};
}
sch::ScheduleWindow window(std::string from, std::string to, std::vector<W> days = {}) {
    return {std::move(from), std::move(to), std::move(days)};
}

struct Case {
    const char* name;
    sch::ScheduleFrequency frequency;
    std::int64_t now;
    std::int64_t expected;
};

// 2026-10-19 is a Monday; Berlin springs forward on 2026-03-29 and falls back on 2026-10-25.
TEST(DueRuns, NextRunFollowsTheLocalCalendar) {
    const Case cases[] = {
        {"daily before the time", daily("09:00"), at(2026, 10, 20, 8, 59, 59), at(2026, 10, 20, 9, 0)},
        {"daily at the very time", daily("09:00"), at(2026, 10, 20, 9, 0), at(2026, 10, 21, 9, 0)},
        {"daily after the time", daily("09:00"), at(2026, 10, 20, 10, 0), at(2026, 10, 21, 9, 0)},
        {"monday only, on monday after", daily("09:00", {W::Monday}), at(2026, 10, 19, 10, 0), at(2026, 10, 26, 9, 0)},
        {"monday only, sunday night", daily("09:00", {W::Monday}), at(2026, 10, 18, 23, 0), at(2026, 10, 19, 9, 0)},
        {"spring forward skips 02:30", daily("02:30"), at(2026, 3, 29, 1, 0),
         at(2026, 3, 29, 3, 30)},
        {"every without window keeps the milliseconds", every(15), at(2026, 10, 20, 10, 7, 31, 250),
         at(2026, 10, 20, 10, 22, 31, 250)},
        {"window: before the opening", every(30, window("09:00", "17:00")), at(2026, 10, 20, 8, 50),
         at(2026, 10, 20, 9, 0)},
        {"window: inside", every(30, window("09:00", "17:00")), at(2026, 10, 20, 10, 0), at(2026, 10, 20, 10, 30)},
        {"window: the end counts", every(30, window("09:00", "17:00")), at(2026, 10, 20, 16, 30),
         at(2026, 10, 20, 17, 0)},
        {"window: past the end", every(30, window("09:00", "17:00")), at(2026, 10, 20, 16, 45),
         at(2026, 10, 21, 9, 0)},
        {"window: candidate in no period", every(60, window("09:00", "17:00")), at(2026, 10, 20, 7, 0),
         at(2026, 10, 20, 9, 0)},
        {"overnight window on friday: inside on saturday", every(10, window("22:00", "06:00", {W::Friday})),
         at(2026, 10, 24, 5, 30), at(2026, 10, 24, 5, 40)},
        {"overnight window on friday: saturday evening waits a week",
         every(10, window("22:00", "06:00", {W::Friday})), at(2026, 10, 24, 22, 0), at(2026, 10, 30, 22, 0)},
        {"overnight window across midnight", every(30, window("23:00", "01:00")), at(2026, 10, 20, 23, 45),
         at(2026, 10, 21, 0, 15)},
        {"same time of day spans a whole day", every(60, window("9:00", "09:00")), at(2026, 10, 21, 8, 30),
         at(2026, 10, 21, 9, 0)},
    };
    for (const auto& c : cases) {
        auto got = next_run(berlin(), c.frequency, c.now);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, c.expected) << c.name;
    }
}

TEST(DueRuns, RepeatedHourTakesTheFirstOccurrence) {
    // 2026-10-25 03:00 CEST goes back to 02:00 CET; 02:30 happens twice.
    auto day = date::local_days{date::year{2026} / 10 / 25};
    auto first = local_time(berlin(), day, {2, 30});
    auto utc = date::sys_days{date::year{2026} / 10 / 25} + hours{0} + minutes{30}; // 02:30 CEST
    EXPECT_EQ(first, duration_cast<milliseconds>(utc.time_since_epoch()).count());
    auto next = next_run(berlin(), daily("02:30"), at(2026, 10, 24, 12, 0));
    EXPECT_EQ(*next, first);
}

TEST(DueRuns, LateRunsStartOnlyInsideTheirWindow) {
    auto due = at(2026, 10, 20, 9, 0);
    auto windowed = every(10, window("09:00", "17:00"));
    // 60 s late is still on time for every kind.
    for (const auto& f : {daily("09:00"), every(10), windowed})
        EXPECT_TRUE(starts_due_run(berlin(), f, due, due + 60'000));
    EXPECT_TRUE(starts_due_run(berlin(), daily("09:00"), due, due + 60'001));
    EXPECT_TRUE(starts_due_run(berlin(), every(10), due, due + 60'001));
    EXPECT_TRUE(starts_due_run(berlin(), windowed, due, due + 60'001)); // 09:01 is inside

    auto late = at(2026, 10, 20, 16, 55);
    EXPECT_FALSE(starts_due_run(berlin(), windowed, late, at(2026, 10, 20, 18, 0)));
    EXPECT_TRUE(starts_due_run(berlin(), windowed, late, at(2026, 10, 21, 9, 30)));
}

TEST(DueRuns, UnreadableTimesGiveNoRun) {
    EXPECT_FALSE(next_run(berlin(), daily("24:00"), at(2026, 10, 20, 8, 0)));
    EXPECT_FALSE(next_run(berlin(), every(5, window("9:00", "x")), at(2026, 10, 20, 8, 0)));
}

} // namespace
} // namespace mgd::schedules
