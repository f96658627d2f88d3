/*
 * Turns a schedule's frequency into the instant of its next run, and judges whether an overdue run
 * may still start. Days are counted on the zone's local calendar, and local_time maps each time of
 * day to milliseconds since the epoch, both for daily runs and for the window openings that
 * periods lists. Nothing is kept between calls, so openings are worked out afresh from now each
 * time.
 */
#include "mgd/schedules/due.hpp"

#include <algorithm>
#include <chrono>

#include "mgd/agents/zones.hpp"

namespace mgd::schedules {

namespace sch = mg_proto::schedule;
using namespace std::chrono;

namespace {

// Up to and including a minute late, a run starts without a look at its window: due at 17:59:50
// with the window closing at 18:00, it still starts at 18:00:20.
constexpr std::int64_t lateness_ms = 60'000;

date::sys_time<milliseconds> instant(std::int64_t ms) { return date::sys_time<milliseconds>{milliseconds{ms}}; }

date::local_days local_today(Zone zone, std::int64_t now) {
    return date::floor<date::days>(zone->to_local(instant(now)));
}

bool allowed(const std::vector<sch::Weekday>& weekdays, date::local_days day) {
    if (weekdays.empty())
        return true;
    auto index = date::weekday{day}.iso_encoding() - 1; // Monday 0
    return std::any_of(weekdays.begin(), weekdays.end(),
                       [&](sch::Weekday w) { return sch::weekday_index(w) == index; });
}

// Widened before multiplying, since a 32-bit product would wrap from 71583 minutes on.
std::int64_t every_ms(std::uint32_t minutes) { return static_cast<std::int64_t>(minutes) * 60'000; }

bool inside(const std::vector<Period>& ps, std::int64_t t) {
    return std::any_of(ps.begin(), ps.end(), [&](const Period& p) { return p.first <= t && t <= p.second; });
}

} // namespace

Zone host_zone() { return agents::zones::local(); }

std::int64_t local_time(Zone zone, date::local_days day, sch::TimeOfDay time) {
    date::local_seconds reading = day + hours{time.hour} + minutes{time.minute};
    if (auto t = agents::zones::instant(zone, reading))
        return *t;
    // With clocks jumping from 02:00 to 03:00, a reading of 02:30 has no instant and 03:30 is
    // tried instead.
    if (auto t = agents::zones::instant(zone, reading + hours{1}))
        return *t;
    // A gap longer than an hour: the moment the clocks jumped.
    auto info = zone->get_info(reading);
    return duration_cast<milliseconds>(info.second.begin.time_since_epoch()).count();
}

std::vector<Period> periods(Zone zone, const sch::ScheduleWindow& window, std::int64_t now) {
    auto from = sch::parse_time(window.from);
    auto to = sch::parse_time(window.to);
    if (!from || !to)
        return {};
    // An end at or before the start belongs to the next day: 22:00 to 06:00 compares 360 with 1320
    // and is overnight.
    bool overnight = to->hour * 60 + to->minute <= from->hour * 60 + from->minute;
    auto today = local_today(zone, now);
    std::vector<Period> out;
    // Yesterday is included because its overnight opening may still be running, as 22:00 to 06:00
    // is at 02:00.
    for (int d = -1; d <= 8; ++d) {
        auto day = today + date::days{d};
        if (!allowed(window.weekdays, day))
            continue;
        auto start = local_time(zone, day, *from);
        auto end = local_time(zone, overnight ? day + date::days{1} : day, *to);
        out.emplace_back(start, end);
    }
    return out;
}

std::optional<std::int64_t> next_run(Zone zone, const sch::ScheduleFrequency& frequency, std::int64_t now) {
    if (const auto* daily = std::get_if<sch::DailyFrequency>(&frequency)) {
        auto at = sch::parse_time(daily->at);
        if (!at)
            return std::nullopt;
        auto today = local_today(zone, now);
        // Day 7 is today's weekday again: for Mondays at 09:00, asked on Monday at 10:00, day 0
        // has passed and day 7 gives the answer.
        for (int d = 0; d <= 7; ++d) {
            auto day = today + date::days{d};
            if (!allowed(daily->weekdays, day))
                continue;
            auto candidate = local_time(zone, day, *at);
            if (candidate > now)
                return candidate;
        }
        return std::nullopt; // every weekday recurs within seven days, so only a broken zone gets here
    }
    const auto& every = std::get<sch::EveryFrequency>(frequency);
    auto candidate = now + every_ms(every.minutes);
    if (!every.window)
        return candidate;
    auto ps = periods(zone, *every.window, now);
    auto opening = std::find_if(ps.begin(), ps.end(), [&](const Period& p) { return p.first > now; });
    if (opening == ps.end())
        return std::nullopt;
    // The interval restarts at each opening. With 09:00 to 17:00 daily, 30 minutes from 16:50
    // falls outside and gives tomorrow 09:00; 1440 minutes from 10:00 falls inside tomorrow's
    // opening, yet its 09:00 start comes first and wins.
    if (inside(ps, candidate))
        return std::min(candidate, opening->first);
    return opening->first;
}

std::optional<std::int64_t> next_run_at(const sch::ScheduleFrequency& frequency, std::int64_t now) {
    return next_run(host_zone(), frequency, now);
}

bool starts_due_run(Zone zone, const sch::ScheduleFrequency& frequency, std::int64_t due, std::int64_t now) {
    if (now - due <= lateness_ms)
        return true;
    const auto* every = std::get_if<sch::EveryFrequency>(&frequency);
    if (!every || !every->window)
        return true;
    // The window is judged at now, not at due, so a run that fell due inside it is dropped once it
    // has closed.
    return inside(periods(zone, *every->window, now), now);
}

} // namespace mgd::schedules
