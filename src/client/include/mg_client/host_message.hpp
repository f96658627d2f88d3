#pragma once
// The three messages a host sends in kind-1 frames: a reply to one request ("response" or
// "error", each with the request's id) or an event. Written with "type" first.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/json.hpp"

namespace mg_client::wire {

struct Response {
    std::uint64_t id = 0;
    mg_proto::json::Value result;

    static constexpr std::string_view json_name = "Response";
    static constexpr std::string_view json_expecting = "struct variant HostMessage::Response";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("id", &Response::id), required("result", &Response::result)};
    }
    friend bool operator==(const Response&, const Response&) = default;
};

struct Error {
    std::uint64_t id = 0;
    std::string message;

    static constexpr std::string_view json_name = "Error";
    static constexpr std::string_view json_expecting = "struct variant HostMessage::Error";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("id", &Error::id), required("message", &Error::message)};
    }
    friend bool operator==(const Error&, const Error&) = default;
};

// An event as it travels: its name and its data, left as JSON.
struct EventBody {
    std::string name;
    mg_proto::json::Value data;

    static constexpr std::string_view json_name = "Event";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("name", &EventBody::name), required("data", &EventBody::data)};
    }
    friend bool operator==(const EventBody&, const EventBody&) = default;
};

struct EventMessage {
    EventBody event;

    static constexpr std::string_view json_name = "Event";
    static constexpr std::string_view json_expecting = "struct variant HostMessage::Event";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("event", &EventMessage::event)};
    }
    friend bool operator==(const EventMessage&, const EventMessage&) = default;
};

using HostMessage = std::variant<Response, Error, EventMessage>;

// Appends the compact text of a reply; `result` is written as it is.
void append_response(std::string& out, std::uint64_t id, const mg_proto::json::Value& result);
void append_error(std::string& out, std::uint64_t id, std::string_view message);

} // namespace mg_client::wire

MG_JSON_UNION(mg_client::wire::HostMessage, "HostMessage", "type", "response", "error", "event");
