#pragma once
// What the host knows of its Claude logins only in memory: the main login as last checked and
// the rate limits agents reported for each added account. Both start empty with the daemon.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "mg_proto/claude_accounts/accounts.hpp"
#include "mg_proto/domain/rate_limits.hpp"

namespace mgd::app {
class App;
}

namespace mgd::claude_accounts {

struct State {
    // Each lock is held only to copy or replace its value (the names' only for an add's look and
    // write); never two at once.
    std::mutex main_mutex;
    std::optional<mg_proto::claude_accounts::ClaudeLogin> main;
    std::mutex limits_mutex;
    std::map<std::string, mg_proto::domain::RateLimits> limits;
    // Held from an add's look for the name to the write of the new account, so that two adds of
    // one name cannot both find it free.
    std::mutex names_mutex;
    // The login refresh running, and whether it must go round once more.
    std::mutex refresh_mutex;
    bool refreshing = false;
    bool refresh_again = false;
};

// The state of this host; made on first use, gone with the host.
State& state(app::App& app);

} // namespace mgd::claude_accounts
