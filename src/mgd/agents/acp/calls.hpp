#pragma once
// The client's calls to an agent, one function each: the opening calls under a time limit,
// the prompt turn without one, and the cancel and setting requests that run beside a turn. A
// hold, when given, keeps the agent's later messages behind the caller's handling of the answer.

#include <chrono>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mgd/agents/acp/connection.hpp"
#include "mgd/agents/acp/protocol.hpp"

namespace mgd::agents::acp {

// The limit of "session/new" and "session/load" (and of the rest of a chat's opening) unless a
// caller names another.
inline constexpr std::chrono::milliseconds opening_limit{60000};
// "initialize" may wait for a package runner that fetches the agent on its first use.
inline constexpr std::chrono::milliseconds initialize_limit{10 * 60000};

// The daemon's capabilities: no file system, no terminals, form elicitation, subagents, and
// "_meta" {"mg": {"asyncTasks": true}}.
ClientCapabilities client_capabilities();

// Each returns the agent's answer (a JSON object) or throws acp::Error (ConnectionClosed,
// TimedOut, or the agent's own error).
boost::asio::awaitable<json::Value> initialize(Connection& connection, const ClientCapabilities& capabilities,
                                               std::chrono::milliseconds limit = initialize_limit);
boost::asio::awaitable<json::Value> new_session(Connection& connection, const NewSessionRequest& request,
                                                std::chrono::milliseconds limit = opening_limit);
boost::asio::awaitable<json::Value> load_session(Connection& connection, const LoadSessionRequest& request,
                                                 std::chrono::milliseconds limit = opening_limit);

// A prompt turn lasts as long as the agent works: no limit. It ends with the agent's answer
// (read its stop reason with stop_reason) once the turn is over, also after a cancel.
boost::asio::awaitable<json::Value> prompt(Connection& connection, const PromptRequest& request,
                                           const AnswerHold* hold = nullptr);

// "session/cancel" for a session (a chat's or a subagent's); queued at once, never behind a turn.
void cancel(Connection& connection, const std::string& session_id);

boost::asio::awaitable<json::Value> set_mode(Connection& connection, const SetSessionModeRequest& request,
                                             const AnswerHold* hold = nullptr);
boost::asio::awaitable<json::Value> set_model(Connection& connection, const SetSessionModelRequest& request,
                                              const AnswerHold* hold = nullptr);
boost::asio::awaitable<json::Value> set_config_option(Connection& connection,
                                                      const SetSessionConfigOptionRequest& request,
                                                      const AnswerHold* hold = nullptr);
boost::asio::awaitable<json::Value> stop_async_task(Connection& connection, const AsyncTaskStopRequest& request,
                                                    const AnswerHold* hold = nullptr);

} // namespace mgd::agents::acp
