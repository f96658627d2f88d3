#include "mgd/panels/events.hpp"

namespace mgd::panels {

namespace json = mg_proto::json;
using mg_proto::panel::PanelAction;

namespace {
const char* action_word(PanelAction action) {
    switch (action) {
    case PanelAction::Press:
        return "pressed";
    case PanelAction::Toggle:
        return "toggled";
    case PanelAction::Submit:
        return "submitted";
    case PanelAction::Pick:
        return "picked";
    }
    return "pressed";
}
} // namespace

std::string event_text(const mg_proto::panel::PanelEvent& event) {
    std::string out = "[mossy.gecko panel \"" + event.panelTitle + "\" (" + event.panelId + ")] The user ";
    out += action_word(event.action);
    out += " \"" + event.label + "\" (" + event.nodeId + ")";
    if (event.value.is_string())
        out += ": " + event.value.as_string();
    else if (!event.value.is_null())
        out += ": " + json::to_text(event.value);
    return out;
}

void requeue(app::App&, const std::vector<mg_proto::domain::PromptContent>&) {}

} // namespace mgd::panels
