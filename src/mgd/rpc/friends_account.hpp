#pragma once
// Arms of the friends account kinds: create, import, export, remove and delete the account, and
// the friends state.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::friends_account {

boost::asio::awaitable<mg_proto::json::Value> account_create(Call& call);
boost::asio::awaitable<mg_proto::json::Value> account_import(Call& call);
// Only for a client on this machine that dialled the port itself: never through the relay or a
// host link.
boost::asio::awaitable<mg_proto::json::Value> account_export(Call& call);
boost::asio::awaitable<mg_proto::json::Value> account_remove(Call& call);
boost::asio::awaitable<mg_proto::json::Value> account_delete(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friends_get(Call& call);

} // namespace mgd::rpc::friends_account
