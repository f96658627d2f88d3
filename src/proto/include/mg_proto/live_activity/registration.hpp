#pragma once
// A paired phone's live-activity push tokens, kept with its device record. Every token, the
// environment and the topic are opaque texts, passed on unchanged.

#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"
#include "mg_proto/live_activity/state.hpp"

namespace mg_proto::live_activity {

// The tokens of the phone's running live activities, one per kind.
struct LiveActivityTokens {
    std::optional<std::string> agents;
    std::optional<std::string> panels;

    static constexpr std::string_view json_name = "LiveActivityTokens";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("agents", &LiveActivityTokens::agents), optional("panels", &LiveActivityTokens::panels)};
    }
    friend bool operator==(const LiveActivityTokens&, const LiveActivityTokens&) = default;

    // Clears the token of `kind`; true when there was one.
    bool take(LiveActivityKind kind) noexcept {
        auto& token = kind == LiveActivityKind::Agents ? agents : panels;
        bool had = token.has_value();
        token.reset();
        return had;
    }
};

struct LiveActivityRegistration {
    std::optional<std::string> startToken;
    LiveActivityTokens activityTokens;
    std::string environment;
    std::string topic;

    static constexpr std::string_view json_name = "LiveActivityRegistration";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("startToken", &LiveActivityRegistration::startToken),
                          required("activityTokens", &LiveActivityRegistration::activityTokens),
                          required("environment", &LiveActivityRegistration::environment),
                          required("topic", &LiveActivityRegistration::topic)};
    }
    friend bool operator==(const LiveActivityRegistration&, const LiveActivityRegistration&) = default;
};

} // namespace mg_proto::live_activity
