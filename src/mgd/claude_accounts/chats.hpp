#pragma once
// The Claude account side of chats: which account a new chat gets, the account a project
// remembers, switching a chat's account, removing an account with every reference to it, and the
// variable that points an agent at an account's folder.

#include <optional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/session.hpp"

namespace mgd::app {
class App;
}

namespace mgd::claude_accounts {

// The account a new chat in `workspace_id` (none: a free chat) gets: the project's last choice,
// else the head of the user's order. None is the main login.
std::optional<std::string> new_chat_account(app::App& app, const std::optional<std::string>& workspace_id);

// Remembers the chat's account as the last one chosen in its workspace's project.
void remember(app::App& app, const mg_proto::domain::AgentSession& chat);

// ("CLAUDE_CONFIG_DIR", the prepared account folder) for a chat with an account; none for a chat
// on the main login.
std::optional<std::pair<std::string, std::string>> agent_variable(app::App& app,
                                                                  const mg_proto::domain::AgentSession& chat);

// Working, waiting for an answer or monitoring, or with prompts, subagents or tasks pending.
bool busy(const mg_proto::domain::AgentSession& chat);

// Puts an idle chat on the account (none: the main login) and restarts its agent.
mg_proto::domain::AgentSession set_session_account(app::App& app, const std::string& chat_id,
                                                   const std::optional<std::string>& account_id);

// Logs the account out, moves its chats, schedules and projects off it, then deletes its folder
// and record. Refused while one of its chats is busy.
boost::asio::awaitable<void> remove(app::App& app, std::string account_id);

} // namespace mgd::claude_accounts
