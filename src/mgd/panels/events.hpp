#pragma once
// Panel events as the owner chat's agent reads them, and their way back to their panels when the
// prompt that carried them never reached the agent.

#include <string>
#include <vector>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/panel/event.hpp"

namespace mgd::app {
class App;
}

namespace mgd::panels {

// "[mossy.gecko panel "T" (id)] The user pressed "label" (node): value".
std::string event_text(const mg_proto::panel::PanelEvent& event);

// Puts the panelEvent contents back into their panels' pending events. Panels are not kept by
// this host yet, so every event finds its panel gone and is dropped, as for a deleted panel.
void requeue(app::App& app, const std::vector<mg_proto::domain::PromptContent>& contents);

} // namespace mgd::panels
