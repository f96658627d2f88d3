#pragma once
// The chat's side of what its agent sends on its own: session updates, permission requests and
// form elicitations. Thin: each message goes to the chat's update handling or becomes an open
// prompt; a friend's read-only chat refuses tools that may change something at once.

#include "mgd/agents/acp/client_handler.hpp"
#include "mgd/agents/session/context.hpp"

namespace mgd::agents::session {

class SessionHandler : public acp::ClientHandler {
public:
    explicit SessionHandler(SessionContext context) : context_(std::move(context)) {}

    boost::asio::awaitable<void> notification(std::string method, json::Value params) override;

protected:
    boost::asio::awaitable<void> request_permission(acp::RequestPermissionRequest request, json::Value params,
                                                    acp::Responder responder) override;
    boost::asio::awaitable<void> create_elicitation(json::Value params, acp::Responder responder) override;

private:
    SessionContext context_;
};

// The tool kinds a read-only chat still lets its user decide on: they change nothing.
bool harmless_tool_kind(const std::optional<std::string>& kind);

} // namespace mgd::agents::session
