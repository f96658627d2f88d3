#pragma once
// What a host sends after the handshake, read the app's way: a reply, a failed request, or an
// event. Events of a kind this app does not know become `unknown` and are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "MGKit/Protocol/JsonValue.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgkit {

using Event = mg_proto::messages::Event;

struct HostEvent {
    std::string name;           // the wire name
    std::optional<Event> event; // none: a kind this app does not know, or one that did not read
    // Why a known kind's data did not read; such an event is skipped, the connection goes on.
    std::optional<std::string> failure;

    bool isUnknown() const noexcept { return !event.has_value(); }
    template <class E>
    const E* as() const noexcept {
        return event ? std::get_if<E>(&*event) : nullptr;
    }

    // Reads {"name":…, "data":…}; throws mg_proto::json::Error for a known kind whose data does
    // not fit it.
    static HostEvent read(const mg_proto::json::Value& v);
};

struct HostResponse {
    std::uint64_t id = 0;
    JSONValue result;
};

struct HostFailure {
    std::uint64_t id = 0;
    std::string message;
};

using HostMessage = std::variant<HostResponse, HostFailure, HostEvent>;

// The whole payload of a message frame. "type" "response" and "error" are replies; any other
// type is an event. Throws mg_proto::json::Error.
HostMessage readHostMessage(std::string_view text);

} // namespace mgkit
