#pragma once
// The session task of one awake chat: starts the agent, opens its ACP session, then carries out
// the chat's commands until Stop, the last sender leaving or sleep; cleans up after an error.

#include <filesystem>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/session.hpp"
#include "mgd/agents/launch_spec.hpp"
#include "mgd/agents/session/command.hpp"
#include "mgd/agents/session/context.hpp"

namespace mgd::agents::session {

// Spawns the task on `executor` and returns at once; nobody awaits it.
void spawn(boost::asio::any_io_executor executor, SessionContext context, dom::AgentSession record,
           registry::AgentSpec spec, std::filesystem::path cwd, CommandReceiver receiver);

// The opening, then the command loop. Throws acp::Error (or another error) when the agent
// session fails.
boost::asio::awaitable<void> run(std::shared_ptr<acp::Connection> connection, SessionContext context,
                                 dom::AgentSession record, std::filesystem::path cwd, CommandReceiver& receiver);

} // namespace mgd::agents::session
