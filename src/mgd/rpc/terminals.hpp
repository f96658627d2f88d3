#pragma once
// Arms of the terminal kinds: listing, creating, viewing, typing into, reading, waiting on,
// asking about, resizing and closing terminals.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::terminals {

boost::asio::awaitable<mg_proto::json::Value> terminals_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_create(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_input(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_keys(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_read(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_wait(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_ask(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_attach(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_detach(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_resize(Call& call);
boost::asio::awaitable<mg_proto::json::Value> terminal_close(Call& call);

// The connection hooks of terminal frames (input, query replies) and of a connection's end.
void hook_connections(server::Hooks& hooks);

} // namespace mgd::rpc::terminals
