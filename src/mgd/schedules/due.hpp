#pragma once
// When a schedule's runs fall due, in local time. Pure arithmetic: the caller passes the zone and
// now (ms since the Unix epoch); nothing here reads a clock or the store.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "mg_proto/schedule/frequency.hpp"
#include "mgd/os/tz.hpp"

namespace mgd::schedules {

using Zone = const date::time_zone*;

// One opening of a window: [start, end], both ends included, as instants.
using Period = std::pair<std::int64_t, std::int64_t>;

// The host's own zone.
Zone host_zone();

// The instant of a wall-clock reading on `day`: the earlier of two when the hour repeats, the
// same reading an hour later when it is skipped (and the transition itself when that is skipped
// too).
std::int64_t local_time(Zone zone, date::local_days day, mg_proto::schedule::TimeOfDay time);

// The openings of the window from yesterday to eight days on, in day order; empty when a time
// text of the window does not parse.
std::vector<Period> periods(Zone zone, const mg_proto::schedule::ScheduleWindow& window, std::int64_t now);

// The next run strictly after now; none when a stored time text does not parse (such a schedule
// is never due).
std::optional<std::int64_t> next_run(Zone zone, const mg_proto::schedule::ScheduleFrequency& frequency,
                                     std::int64_t now);
std::optional<std::int64_t> next_run_at(const mg_proto::schedule::ScheduleFrequency& frequency, std::int64_t now);

// Whether a run that fell due at `due` may still start at `now`.
bool starts_due_run(Zone zone, const mg_proto::schedule::ScheduleFrequency& frequency, std::int64_t due,
                    std::int64_t now);

} // namespace mgd::schedules
