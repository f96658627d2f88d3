#pragma once
// Arms of the project kinds this host answers so far.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::projects {

// The stored projects in stored order.
boost::asio::awaitable<mg_proto::json::Value> projects_list(Call& call);

} // namespace mgd::rpc::projects
