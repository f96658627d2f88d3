/*
 * Declares the request handlers for Unity: one lists states, the others open, quit or switch play
 * mode for one workspace.
 */
#pragma once
// Arms of the Unity kinds.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::unity {

boost::asio::awaitable<mg_proto::json::Value> unity_states_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> unity_open(Call& call);
boost::asio::awaitable<mg_proto::json::Value> unity_quit(Call& call);
boost::asio::awaitable<mg_proto::json::Value> unity_set_play_mode(Call& call);

} // namespace mgd::rpc::unity
