#pragma once
// The rate-limit windows an agent reports in "_claude/rateLimit", folded into the host's record.

#include <optional>
#include <string_view>

#include "mg_proto/domain/rate_limits.hpp"
#include "mg_proto/json.hpp"

namespace mgd::agents::rate_limits {

// One window from {"utilization": number, "resetsAt": seconds}; none when either does not read.
std::optional<mg_proto::domain::RateLimitWindow> parse_window(std::string_view kind, const mg_proto::json::Value& value);

// `previous` with the report's windows put over it (one per kind, sorted by kind) and the report's status.
mg_proto::domain::RateLimits merge(std::optional<mg_proto::domain::RateLimits> previous,
                                   const mg_proto::json::Value& report);

} // namespace mgd::agents::rate_limits
