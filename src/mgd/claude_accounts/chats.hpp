#pragma once
// The Claude account side of a chat: which account a new chat gets, remembering a choice, and
// the variable that points the agent at an account's folder. Accounts themselves (logins, their
// order, a project's last account) come later; until then no chat is given an account.

#include <optional>
#include <string>
#include <utility>

#include "mg_proto/domain/session.hpp"

namespace mgd::app {
class App;
}

namespace mgd::claude_accounts {

// The account a new chat in `workspace_id` (none: a free chat) gets; none while the host keeps
// no account of its own.
std::optional<std::string> new_chat_account(app::App& app, const std::optional<std::string>& workspace_id);

// Remembers the chat's account as the last one used in its workspace's project.
void remember(app::App& app, const mg_proto::domain::AgentSession& chat);

// ("CLAUDE_CONFIG_DIR", the account's folder, created when missing) for a chat with an account;
// none for a chat on the main login.
std::optional<std::pair<std::string, std::string>> agent_variable(app::App& app,
                                                                  const mg_proto::domain::AgentSession& chat);

} // namespace mgd::claude_accounts
