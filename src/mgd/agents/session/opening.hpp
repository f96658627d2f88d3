#pragma once
// The opening of a chat's ACP session: "initialize", then "session/new" for a chat the agent has
// not seen or "session/load" for a saved one (a new session when the agent no longer knows it),
// and what the chat keeps of the answers.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/session.hpp"
#include "mgd/agents/acp/calls.hpp"
#include "mgd/agents/acp/connection.hpp"
#include "mgd/app/app.hpp"

namespace mgd::agents::session {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;

inline constexpr std::string_view cannot_resume_text = "This agent cannot resume a saved conversation. Start a new chat.";

// The parts of a chat's shared state that the opening writes; the session task's context
// implements them.
class OpeningState {
public:
    virtual ~OpeningState() = default;
    virtual void set_resumable(bool resumable) = 0;
    // True only while "session/load" is in flight: the agent's replay is not the chat's news.
    virtual void set_loading(bool loading) = 0;
    virtual void set_acp_session_id(std::string id) = 0;
    // The context block to put in front of the next prompt.
    virtual void set_context(std::string text) = 0;
    // One edit of the chat record, stored and announced.
    virtual void update(const app::SessionEdit& edit) = 0;
};

struct OpeningOptions {
    // Every request of the opening but "initialize" waits at most this long.
    std::chrono::milliseconds limit = acp::opening_limit;
    std::chrono::milliseconds initialize_limit = acp::initialize_limit;
};

// "session/new" with "cwd", "mcpServers": [] and "_meta", in this order; the agent's answer.
boost::asio::awaitable<json::Value> new_session(acp::Connection& connection, const std::filesystem::path& cwd,
                                                const json::Value& meta,
                                                std::chrono::milliseconds limit = acp::opening_limit);

// Opens the chat's ACP session and returns its id. Throws acp::Error: the agent's or the
// connection's error, "This agent cannot resume a saved conversation. Start a new chat.", or an
// internal error carrying the daemon's own failure.
boost::asio::awaitable<std::string> open_session(acp::Connection& connection, app::App& app,
                                                 const dom::AgentSession& record, const std::filesystem::path& cwd,
                                                 OpeningState& state, OpeningOptions options = {});

} // namespace mgd::agents::session
