#pragma once
// What the host sends after the hello: the answer to one request (a result or a failure text)
// or one event, tagged by "type".

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/json.hpp"
#include "mg_proto/messages/event.hpp"

namespace mg_proto::messages {

struct HostResponse {
    std::uint64_t id = 0; // of the envelope answered
    json::Value result;   // required, null included
    static constexpr std::string_view json_name = "Response";
    static constexpr std::string_view json_expecting = "struct variant HostMessage::Response";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &HostResponse::id), required("result", &HostResponse::result)};
    }
    friend bool operator==(const HostResponse&, const HostResponse&) = default;
};

// Every failure answers a request: there is no failure message without an id.
struct HostError {
    std::uint64_t id = 0;
    std::string message; // the failure's context messages, outermost first, joined by ": "
    static constexpr std::string_view json_name = "Error";
    static constexpr std::string_view json_expecting = "struct variant HostMessage::Error";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &HostError::id), required("message", &HostError::message)};
    }
    friend bool operator==(const HostError&, const HostError&) = default;
};

struct HostEvent {
    Event event;
    static constexpr std::string_view json_name = "Event";
    static constexpr std::string_view json_expecting = "struct variant HostMessage::Event";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("event", &HostEvent::event)};
    }
    friend bool operator==(const HostEvent&, const HostEvent&) = default;
};

using HostMessage = std::variant<HostResponse, HostError, HostEvent>;

} // namespace mg_proto::messages

MG_JSON_UNION(mg_proto::messages::HostMessage, "HostMessage", "type", "response", "error", "event");

namespace mg_proto::messages {

// The body of a kind-1 frame: exactly one JSON value, "type" written first.
std::string write_host_message(const HostMessage& m);
// Throws json::Error; "type" may stand anywhere, and nothing but white space may follow.
HostMessage read_host_message(std::string_view body);

} // namespace mg_proto::messages
