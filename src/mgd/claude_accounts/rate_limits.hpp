#pragma once
// The rate limits of chats that run on an added Claude account rather than the host's main login.

#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/domain/rate_limits.hpp"
#include "mg_proto/json.hpp"

namespace mgd::app {
class App;
}

namespace mgd::claude_accounts {

// The limits of the account (none: the main login's, kept by the session manager).
std::optional<mg_proto::domain::RateLimits> rate_limits(app::App& app, const std::optional<std::string>& account_id);

// Folds one "_claude/rateLimit" report into the account's limits, then announces the account
// list; it never reaches the main login's limits.
void record_rate_limit(app::App& app, std::string_view account_id, const mg_proto::json::Value& rate_limit);

} // namespace mgd::claude_accounts
