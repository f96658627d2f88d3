#pragma once
// Arms of the sidebar folder kinds.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::sidebar {

boost::asio::awaitable<mg_proto::json::Value> folders_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> folder_create(Call& call);
boost::asio::awaitable<mg_proto::json::Value> folder_rename(Call& call);
boost::asio::awaitable<mg_proto::json::Value> folder_move(Call& call);
boost::asio::awaitable<mg_proto::json::Value> folder_remove(Call& call);

} // namespace mgd::rpc::sidebar
