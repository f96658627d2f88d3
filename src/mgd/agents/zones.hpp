#pragma once
// Wall-clock time in named time zones over the system's tz database: the host's own zone, the
// zones that usage-limit messages name, and the conversion of a wall-clock time to an instant
// that passes over times a clock change skips and takes the earlier of two that repeat.

#include <cstdint>
#include <optional>
#include <string_view>

#include "mgd/os/tz.hpp"

namespace mgd::agents::zones {

using Zone = const date::time_zone*;

// The host's zone: $TZ when it names a zone of the database, else the system's own.
Zone local();
// The zone spelled exactly as the database spells it; none for any other text.
std::optional<Zone> find(std::string_view name);

// The wall clock of `ms` (milliseconds since the epoch) in the zone, to the second.
date::local_seconds wall_clock(Zone zone, std::int64_t ms);
// The instant, in milliseconds, at which the zone's clock shows `wall`; none when a clock
// change skips that time; the earlier one when it occurs twice.
std::optional<std::int64_t> instant(Zone zone, date::local_seconds wall);

} // namespace mgd::agents::zones
