#pragma once
// The rate limits of chats that run on an added Claude account rather than the host's main login.

#include <string_view>

#include "mg_proto/json.hpp"

namespace mgd::app {
class App;
}

namespace mgd::claude_accounts {

// Folds one "_claude/rateLimit" report into the account's limits. Added accounts keep no state
// on this host yet, so the report is dropped; it must never reach the main login's limits.
void record_rate_limit(app::App& app, std::string_view account_id, const mg_proto::json::Value& rate_limit);

} // namespace mgd::claude_accounts
