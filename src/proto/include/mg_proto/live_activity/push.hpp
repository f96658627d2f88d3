/*
 * Plain records pair each wire key with a member pointer in json_fields(), and the JSON layer
 * walks that tuple to turn a push into text. LiveActivityPush is the outer object: it nests the
 * state to show, and optionally the attributes and an alert. Nothing here checks that the optional
 * members fit the event, so the code that fills a push must set them together.
 */
#pragma once
// A message that starts, updates or ends one live activity of one phone, handed to the relay.
// Only ever written. Its own times are whole seconds, unlike the milliseconds inside the state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"
#include "mg_proto/live_activity/state.hpp"

namespace mg_proto::live_activity {

enum class LiveActivityEvent : std::uint8_t { Start, Update, End };

// Names the host and the kind of activity, neither of which LiveActivityState carries itself.
struct LiveActivityAttributes {
    std::string hostId;
    std::string hostName;
    LiveActivityKind kind = LiveActivityKind::Agents;

    static constexpr std::string_view json_name = "LiveActivityAttributes";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("hostId", &LiveActivityAttributes::hostId),
                          required("hostName", &LiveActivityAttributes::hostName),
                          required("kind", &LiveActivityAttributes::kind)};
    }
    friend bool operator==(const LiveActivityAttributes&, const LiveActivityAttributes&) = default;
};

struct LiveActivityAlert {
    std::string title;
    std::string body;
    bool sound = false;

    static constexpr std::string_view json_name = "LiveActivityAlert";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("title", &LiveActivityAlert::title), required("body", &LiveActivityAlert::body),
                          required("sound", &LiveActivityAlert::sound)};
    }
    friend bool operator==(const LiveActivityAlert&, const LiveActivityAlert&) = default;
};

struct LiveActivityPush {
    std::string token;
    std::string environment;
    std::string topic;
    LiveActivityEvent event = LiveActivityEvent::Update;
    std::int64_t timestamp = 0; // seconds since the epoch
    // An entry's since of 1700000000000 in here is the same moment as a timestamp of 1700000000
    // above.
    LiveActivityState contentState;
    std::optional<LiveActivityAttributes> attributes; // only for start
    std::optional<LiveActivityAlert> alert;
    // With a timestamp of 1000, a start or update goes stale at 4600, while an end has a
    // dismissalDate of 1000.
    std::optional<std::int64_t> staleDate;     // seconds; timestamp + 3600 for start and update
    std::optional<std::int64_t> dismissalDate; // seconds; the timestamp for end
    double relevanceScore = 0;
    std::uint8_t priority = 5; // 10 for an important change

    static constexpr std::string_view json_name = "LiveActivityPush";
    static auto json_fields() {
        using namespace json::fields;
        // Members are written in tuple order. There is no json_sparse_nulls list, so
        // to_sparse_value leaves out the key of an empty optional, while required keys appear even
        // at their defaults.
        return std::tuple{required("token", &LiveActivityPush::token),
                          required("environment", &LiveActivityPush::environment),
                          required("topic", &LiveActivityPush::topic),
                          required("event", &LiveActivityPush::event),
                          required("timestamp", &LiveActivityPush::timestamp),
                          required("contentState", &LiveActivityPush::contentState),
                          optional("attributes", &LiveActivityPush::attributes),
                          optional("alert", &LiveActivityPush::alert),
                          optional("staleDate", &LiveActivityPush::staleDate),
                          optional("dismissalDate", &LiveActivityPush::dismissalDate),
                          required("relevanceScore", &LiveActivityPush::relevanceScore),
                          required("priority", &LiveActivityPush::priority)};
    }
    // Compares member by member, nested records included; a NaN relevanceScore makes a push
    // unequal even to itself.
    friend bool operator==(const LiveActivityPush&, const LiveActivityPush&) = default;
};

} // namespace mg_proto::live_activity

// The texts follow the order of the enumerators, Start with "start" first, so a change to one list
// needs the same change in the other.
MG_JSON_ENUM(mg_proto::live_activity::LiveActivityEvent, "start", "update", "end");
