#pragma once
// What the host sends on its relay control socket, tagged by "type". Only ever written.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/domain/host.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/live_activity/push.hpp"
#include "mg_proto/relay/request.hpp"

namespace mg_proto::relay {

// The answer to a challenge.
struct ProofMessage {
    std::string hostKey; // standard base64
    std::string proof;   // standard base64
    friend bool operator==(const ProofMessage&, const ProofMessage&) = default;
};

// A push notification for the user's phones.
struct PushMessage {
    domain::PushNotification notification;
    friend bool operator==(const PushMessage&, const PushMessage&) = default;
};

struct LiveActivityMessage {
    live_activity::LiveActivityPush push;
    friend bool operator==(const LiveActivityMessage&, const LiveActivityMessage&) = default;
};

// The request's "method" and "params" stand beside "type" and "id".
struct RequestMessage {
    std::uint64_t id = 0;
    RelayRequest request;
    friend bool operator==(const RequestMessage&, const RequestMessage&) = default;
};

using HostToRelay = std::variant<ProofMessage, PushMessage, LiveActivityMessage, RequestMessage>;

void append_host_to_relay(std::string& out, const HostToRelay& m);
json::Value host_to_relay_value(const HostToRelay& m);

} // namespace mg_proto::relay

template <>
struct mg_proto::json::Codec<mg_proto::relay::HostToRelay> {
    static void write(std::string& out, const mg_proto::relay::HostToRelay& m) { mg_proto::relay::append_host_to_relay(out, m); }
    static Value to_value(const mg_proto::relay::HostToRelay& m) { return mg_proto::relay::host_to_relay_value(m); }
};
