#pragma once
// A user's action on a panel control, and how such actions reach the owning chat.

#include <cstdint>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::panel {

enum class PanelAction : std::uint8_t { Press, Toggle, Submit, Pick };

// Local: store the new state only. Queue: an event that waits unless the owner is busy.
// Wake: an event that goes to the owner at once.
enum class PanelDelivery : std::uint8_t { Local, Queue, Wake };

struct PanelEvent {
    std::string panelId;
    std::string panelTitle;
    std::string nodeId;
    std::string label;
    PanelAction action = PanelAction::Press;
    json::Value value; // null for a press; always present on the wire
    std::int64_t at = 0;

    static constexpr std::string_view json_name = "PanelEvent";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &PanelEvent::panelId), required("panelTitle", &PanelEvent::panelTitle),
                          required("nodeId", &PanelEvent::nodeId),   required("label", &PanelEvent::label),
                          required("action", &PanelEvent::action),   required("value", &PanelEvent::value),
                          required("at", &PanelEvent::at)};
    }
    friend bool operator==(const PanelEvent&, const PanelEvent&) = default;
};

} // namespace mg_proto::panel

MG_JSON_ENUM(mg_proto::panel::PanelAction, "press", "toggle", "submit", "pick");
MG_JSON_ENUM(mg_proto::panel::PanelDelivery, "local", "queue", "wake");
