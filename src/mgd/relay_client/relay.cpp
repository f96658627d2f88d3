#include "mgd/relay_client/relay.hpp"

#include "mgd/logging/logging.hpp"

namespace mgd::relay_client {

void Unconnected::send(const mg_proto::relay::HostToRelay&) {
    logging::get("mgd::relay_client")->warn("push dropped: not connected to the relay");
}

} // namespace mgd::relay_client
