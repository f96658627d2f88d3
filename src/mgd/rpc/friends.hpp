#pragma once
// Arms of the friend kinds: searching and changing the friend lists through the relay, granting
// access, the user's chats on friends' hosts, and decisions on friends' waiting prompts. Also the
// friend's-host side of the dispatch: admission by account key and the events such a host hears.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::friends {

boost::asio::awaitable<mg_proto::json::Value> friend_search(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_add(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_invite(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_respond(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_invite_accept(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_remove(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_access_set(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_projects(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_chat_start(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_chat_send(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_chat_cancel(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_chat_journal(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_chat_remove(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_prompt_approve(Call& call);
boost::asio::awaitable<mg_proto::json::Value> friend_prompt_decline(Call& call);

// A request on a friend's host's connection.
boost::asio::awaitable<mg_proto::json::Value> peer(Call& call);

// Fills the handler's friend hooks.
void hook_friends(server::Hooks& hooks);

} // namespace mgd::rpc::friends
