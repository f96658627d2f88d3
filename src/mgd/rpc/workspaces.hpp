#pragma once
// Workspace requests: listing, creating (a new worktree), adopting an existing checkout, patches,
// read marks, moves, leaving, and the uncommitted changes of a workspace.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::workspaces {

boost::asio::awaitable<mg_proto::json::Value> workspaces_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspace_create(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspace_adopt(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspace_update(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspace_mark_read(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_mark_read(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_mark_unread(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspace_move(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspace_leave(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspace_changes(Call& call);

} // namespace mgd::rpc::workspaces
