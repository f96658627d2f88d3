#include "mgd/claude_accounts/rate_limits.hpp"

#include "mgd/agents/rate_limits.hpp" // an account's limits merge as the agents report them
#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/state.hpp"
#include "mgd/claude_accounts/accounts.hpp"

namespace mgd::claude_accounts {

std::optional<mg_proto::domain::RateLimits> rate_limits(app::App& app, const std::optional<std::string>& account_id) {
    if (!account_id)
        return app.sessions.rate_limits();
    std::lock_guard lock(state(app).limits_mutex);
    auto it = state(app).limits.find(*account_id);
    if (it == state(app).limits.end())
        return std::nullopt;
    return it->second;
}

void record_rate_limit(app::App& app, std::string_view account_id, const mg_proto::json::Value& rate_limit) {
    {
        std::lock_guard lock(state(app).limits_mutex);
        auto& limits = state(app).limits;
        std::optional<mg_proto::domain::RateLimits> previous;
        if (auto it = limits.find(std::string(account_id)); it != limits.end()) {
            previous = std::move(it->second);
            limits.erase(it);
        }
        limits.insert_or_assign(std::string(account_id), agents::rate_limits::merge(std::move(previous), rate_limit));
    }
    announce(app);
}

} // namespace mgd::claude_accounts
