#pragma once
// The chat record's side of the agent's alarms: the edits that the update handler applies.

#include <string>
#include <string_view>

#include "mg_proto/domain/session.hpp"
#include "mgd/agents/alarms/calls.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::alarms {

// Clears the cancelling mark of every alarm of the chat with that id; true when it cleared one.
bool keep(mg_proto::domain::AgentSession& chat, std::string_view alarm_id);

// Applies a tool call's alarm change to the chat's alarms. The tracker produces no changes yet,
// so there is nothing to apply; the agent alarms give this its body. Throws the store's error.
void record(app::App& app, std::string_view chat_id, const AlarmChange& change);

} // namespace mgd::agents::alarms
