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

// The first firing time after the minute that holds `after_ms`, in milliseconds; none when it
// does not fire within eight years. Throws Error for an expression that does not read.
std::optional<std::int64_t> next_fire(std::string_view expression, std::int64_t after_ms, zones::Zone zone);
// In the host's local zone.
std::optional<std::int64_t> next_fire(std::string_view expression, std::int64_t after_ms);

} // namespace mgd::agents::cron
