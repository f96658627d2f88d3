#pragma once
// The usage windows an agent login reports under "_claude/rateLimit" in the "_meta" of its
// session updates, folded into the RateLimits record the host keeps and shows.

#include <cstdint>
#include <optional>
#include <string>

#include "mg_proto/domain/rate_limits.hpp"
#include "mg_proto/json.hpp"

namespace mgd::agents::rate_limits {

// Seconds since the epoch in milliseconds; times past what 64 bits hold saturate instead of wrapping.
std::int64_t seconds_to_ms(std::int64_t seconds);

// One window from an object holding "utilization" (any number) and "resetsAt" (whole seconds
// that fit a signed 64-bit number, kept in milliseconds); none when either does not read.
std::optional<mg_proto::domain::RateLimitWindow> parse_window(const std::string& kind, const mg_proto::json::Value& value);

// The windows of `previous` with those of the report put over them: first each member of
// "unifiedWindows", then the report's own window named by "rateLimitType"; one window per kind,
// sorted by kind. The status is the report's "status" (empty when it is not a string).
mg_proto::domain::RateLimits merge(std::optional<mg_proto::domain::RateLimits> previous,
                                   const mg_proto::json::Value& report);

} // namespace mgd::agents::rate_limits
