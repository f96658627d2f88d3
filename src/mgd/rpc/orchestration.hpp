#pragma once
// Arms of the orchestration kinds: which chat orchestrates a workspace, a workspace's orchestrator
// role, and work delegated to a project.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::orchestration {

boost::asio::awaitable<mg_proto::json::Value> workspace_orchestrate(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspace_set_orchestrator_role(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_delegate(Call& call);

} // namespace mgd::rpc::orchestration
