#pragma once
// Standard five-field cron expressions (minute, hour, day of month, month, day of week), as the
// agents' cron tools write them, and the next time one fires in a time zone.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "mgd/agents/zones.hpp"

namespace mgd::agents::cron {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The allowed values of one field as a mask (bit v: value v). Throws Error.
std::uint64_t field(std::string_view text, unsigned minimum, unsigned maximum,
                    const std::vector<std::string_view>& names = {});
// One value: a name of the list (the minimum plus its index), else an unsigned 32-bit number
// with an optional "+". Throws Error.
std::uint32_t value(std::string_view text, unsigned minimum, const std::vector<std::string_view>& names = {});

// The times an alarm may hold: from the epoch to the end of the year 9999. Agents send them, so
// nothing beyond is ever added to or converted.
inline constexpr std::int64_t latest_ms = 253'402'300'799'999;
inline bool in_range(std::int64_t ms) { return ms >= 0 && ms <= latest_ms; }
// `at_ms` plus `by_ms`, when the sum does not overflow and lies in range.
std::optional<std::int64_t> add_in_range(std::int64_t at_ms, std::int64_t by_ms);

// The first firing time after the minute that holds `after_ms`, in milliseconds; none when it
// does not fire within eight years or before the end of the range. Throws Error for an
// expression that does not read and for a time out of range.
std::optional<std::int64_t> next_fire(std::string_view expression, std::int64_t after_ms, zones::Zone zone);
// In the host's local zone.
std::optional<std::int64_t> next_fire(std::string_view expression, std::int64_t after_ms);

} // namespace mgd::agents::cron
