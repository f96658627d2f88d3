#pragma once
// The way pushes leave the host: one message at a time onto the relay's control socket, queued
// without waiting; nothing comes back about delivery. The socket itself is the relay
// connection's work; until it is there, `Unconnected` drops every message with a warning.

#include <memory>

#include "mg_proto/relay/host_to_relay.hpp"

namespace mgd::relay_client {

class Relay {
public:
    virtual ~Relay() = default;
    virtual void send(const mg_proto::relay::HostToRelay& message) = 0;
};

class Unconnected : public Relay {
public:
    void send(const mg_proto::relay::HostToRelay& message) override;
};

} // namespace mgd::relay_client
