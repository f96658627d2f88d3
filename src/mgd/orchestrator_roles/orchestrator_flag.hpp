#pragma once
// Whether a chat is an orchestrator: a chat that hands work to other chats and hears back from
// them. The flag shapes what the chat's agent is told when it starts, so a change restarts an
// agent that is not in the middle of something.

#include <string_view>

#include "mg_proto/domain/session.hpp"

namespace mgd::app {
class App;
}

namespace mgd::orchestrator_roles {

// The chat as it is when the flag already has that value (nothing announced); else the changed
// chat, announced, its agent restarted unless the chat is busy. "no sessions with id {}" for an
// unknown chat.
mg_proto::domain::AgentSession set_orchestrator(app::App& app, std::string_view chat_id, bool enabled);

} // namespace mgd::orchestrator_roles
