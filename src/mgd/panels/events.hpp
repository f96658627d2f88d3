#pragma once
// What the user does with a panel's controls, the events that makes, and their way to the chat
// that owns the panel: at once, with its next prompt, or when the agent takes them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/panel/event.hpp"
#include "mg_proto/panel/panel.hpp"

namespace mgd::app {
class App;
}

namespace mgd::panels {

inline constexpr std::size_t max_pending_events = 200;

// "[mossy.gecko panel "T" (id)] The user pressed "label" (node): value", every field as it is: a
// text value reaches the agent exactly as it was typed, several lines too.
std::string event_text(const mg_proto::panel::PanelEvent& event);

// Checks the value against the control, stores its new state, then delivers or queues the event.
mg_proto::panel::AgentPanel act(app::App& app, std::string_view panel_id, const std::string& node_id,
                                const mg_proto::json::Value& value);
// One waiting event per control (a newer one takes the older one's place), at most 200.
mg_proto::panel::AgentPanel queue(app::App& app, std::string_view panel_id, const mg_proto::panel::PanelEvent& event);
std::vector<mg_proto::panel::PanelEvent> take_events(app::App& app, std::string_view panel_id);
std::vector<mg_proto::domain::PromptContent> take_owned_events(app::App& app, std::string_view chat_id);
mg_proto::panel::AgentPanel send_events(app::App& app, std::string_view panel_id);
mg_proto::panel::AgentPanel discard_event(app::App& app, std::string_view panel_id, std::string_view node_id);

// Puts the panelEvent contents back into their panels; events of removed panels are dropped.
void requeue(app::App& app, const std::vector<mg_proto::domain::PromptContent>& contents);

// Hands the contents to the chat as one prompt, the chat marked busy; on failure the events go
// back to their panels and the failure is passed on.
void deliver(app::App& app, const std::string& chat_id, std::vector<mg_proto::domain::PromptContent> contents);

} // namespace mgd::panels
