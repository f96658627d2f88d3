#pragma once
// The arm of the pull-request kind: a workspace's stored request, or a lookup made now.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::pull_requests {

// `refresh` false: the stored `pullRequest` (null when none). `refresh` true: one lookup now; a
// forge that cannot be asked fails the request with its message instead of giving the stored value.
boost::asio::awaitable<mg_proto::json::Value> workspace_pull_request(Call& call);

} // namespace mgd::rpc::pull_requests
