#pragma once
// The host's added Claude accounts: their records, the user's order of all logins (the main login
// among them) and each account's own configuration folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "mg_proto/claude_accounts/accounts.hpp"

namespace mgd::app {
class App;
}

namespace mgd::claude_accounts {

namespace ca = mg_proto::claude_accounts;

// The preferences document holding the order: account ids and null for the main login.
inline constexpr std::string_view order_document = "claudeAccountOrder";

// The logins in display order: the accounts' ids with none (the main login) at mainPosition.
std::vector<std::optional<std::string>> order(const ca::ClaudeAccounts& accounts);
// The head of the order; none is the main login.
std::optional<std::string> default_account(const ca::ClaudeAccounts& accounts);

// Every login in the user's order, with the rate limits known in memory.
ca::ClaudeAccounts list(app::App& app);
// list(), then "claudeAccountsChanged" with it.
void announce(app::App& app);

// Stores a new account, prepares its folder and opens its login terminal; the login watch runs
// on `ex`.
ca::ClaudeAccountAdded add(app::App& app, boost::asio::any_io_executor ex, std::string_view name);

// Puts the login (none: the main login) at `position` of the order, counted from 0.
ca::ClaudeAccounts move_to(app::App& app, const std::optional<std::string>& account_id, std::uint64_t position);

} // namespace mgd::claude_accounts
