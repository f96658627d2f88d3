#pragma once
// Recognising an agent's refusal at the account's usage limit, and the moment the limit resets:
// from the agent's own rate-limit notices, the account's used-up windows, or the message text.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <re2/re2.h>

#include "mg_proto/domain/rate_limits.hpp"
#include "mg_proto/json.hpp"
#include "mgd/agents/zones.hpp"

namespace mgd::agents::limit_retry {

// True when the prompt's error is the usage limit: data's "errorKind" is "rate_limit", or the
// message holds one of the refusal phrases.
bool is_limit(std::string_view message, const mg_proto::json::Value* data);

// The reset moment (ms since the epoch): `known` when later than now; else the latest reset of a
// used-up window that is later than now; else what the message says. None when nothing tells.
std::optional<std::int64_t> reset_time(std::optional<std::int64_t> known,
                                       const std::optional<mg_proto::domain::RateLimits>& limits,
                                       std::string_view message, std::int64_t now);

// The moment the message itself names: the "|" epoch-seconds form, else "resets 3pm (Zone)".
std::optional<std::int64_t> message_reset(std::string_view message, std::int64_t now);

// The first moment after `now` at which the zone's clock shows `seconds` past midnight, on
// (month, day) of this year or next, or else today or tomorrow. None when no such moment exists.
std::optional<std::int64_t> next_time(zones::Zone zone, std::optional<std::pair<unsigned, unsigned>> on_day,
                                      std::uint32_t seconds, std::int64_t now);

// The reset phrase of a refusal, compiled once.
const re2::RE2& reset_pattern();

// How long past the reset the host waits before it acts: MG_LIMIT_RETRY_MARGIN_SECONDS (whole
// seconds, may be negative), 30 s when unset or unreadable. Read once.
std::int64_t margin_ms();

// `at_ms` plus the margin, or minus it; a sum past what 64 bits hold stays at the end of the range
// instead of wrapping (resets come from agents and may be absurdly far).
std::int64_t plus_margin(std::int64_t at_ms);
std::int64_t minus_margin(std::int64_t at_ms);

} // namespace mgd::agents::limit_retry
