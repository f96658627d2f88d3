/*
 * Holds a status text, an optional progress number and label/value pairs, and lists how they map
 * to JSON; AgentPanel and NewPanel each carry one as an optional field.
 */
#pragma once
// The short summary of a panel shown outside it (phone live activities, dashboards).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::panel {

struct GlanceItem {
    std::string label;
    std::string value;

    static constexpr std::string_view json_name = "GlanceItem";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("label", &GlanceItem::label), required("value", &GlanceItem::value)};
    }
    friend bool operator==(const GlanceItem&, const GlanceItem&) = default;
};

struct GlanceSummary {
    std::string status;
    // None means no progress was given, which is not the same as a progress of 0; equality keeps
    // the two apart.
    std::optional<double> progress;
    std::vector<GlanceItem> items;

    static constexpr std::string_view json_name = "GlanceSummary";
    static auto json_fields() {
        using namespace json::fields;
        // Only status must be present: {"status":"ok"} reads with no progress and no items.
        return std::tuple{required("status", &GlanceSummary::status), optional("progress", &GlanceSummary::progress),
                          defaulted("items", &GlanceSummary::items)};
    }
    friend bool operator==(const GlanceSummary&, const GlanceSummary&) = default;
};

} // namespace mg_proto::panel
