#pragma once
// The host self-update requests: check now, and install the newer release.

#include <boost/asio/awaitable.hpp>

#include "mg_proto/json.hpp"
#include "mgd/rpc/call.hpp"

namespace mgd::rpc::updates {

// The state after a check made now.
boost::asio::awaitable<mg_proto::json::Value> host_update_check(Call& call);
// The state as the install task starts; the task runs on after the reply.
boost::asio::awaitable<mg_proto::json::Value> host_update_install(Call& call);

} // namespace mgd::rpc::updates
