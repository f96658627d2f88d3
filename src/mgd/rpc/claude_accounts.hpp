#pragma once
// Arms of the Claude account kinds: list, add, log in, reorder and remove.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::claude_accounts {

boost::asio::awaitable<mg_proto::json::Value> claude_accounts_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> claude_account_add(Call& call);
boost::asio::awaitable<mg_proto::json::Value> claude_account_login(Call& call);
boost::asio::awaitable<mg_proto::json::Value> claude_account_move(Call& call);
boost::asio::awaitable<mg_proto::json::Value> claude_account_remove(Call& call);

} // namespace mgd::rpc::claude_accounts
