#include "mgd/claude_accounts/rate_limits.hpp"

namespace mgd::claude_accounts {

void record_rate_limit(app::App&, std::string_view, const mg_proto::json::Value&) {}

} // namespace mgd::claude_accounts
