#pragma once
// Arms of the workspace file and host folder kinds.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::folders {

boost::asio::awaitable<mg_proto::json::Value> file_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> file_read(Call& call);
boost::asio::awaitable<mg_proto::json::Value> directory_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> directory_create(Call& call);

} // namespace mgd::rpc::folders
