#pragma once
// Arms of the host, pairing and device kinds.

#include <cstdint>

#include "mg_proto/domain/host.hpp"
#include "mgd/rpc/call.hpp"

namespace mgd::rpc::host {

// Fresh for every request.
mg_proto::domain::HostInfo info(app::App& app);

boost::asio::awaitable<mg_proto::json::Value> host_info(Call& call);
// Answered first; the process ends 300 ms later.
boost::asio::awaitable<mg_proto::json::Value> daemon_shutdown(Call& call);
boost::asio::awaitable<mg_proto::json::Value> pairing_create(Call& call);
boost::asio::awaitable<mg_proto::json::Value> devices_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> device_register_push(Call& call);
boost::asio::awaitable<mg_proto::json::Value> device_register_live_activity(Call& call);
// Also ends the device's open connections.
boost::asio::awaitable<mg_proto::json::Value> device_revoke(Call& call);
// The live activity's state as last announced (empty until the first).
boost::asio::awaitable<mg_proto::json::Value> live_activity_get(Call& call);

// The minutes an invite made by `pairingCreate` stays valid.
inline constexpr std::uint64_t invite_minutes = 15;

} // namespace mgd::rpc::host
