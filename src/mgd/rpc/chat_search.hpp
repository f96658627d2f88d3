#pragma once
// The arm of "chatSearch": one page of hits over every chat's title, prompts and replies.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::chat_search {

boost::asio::awaitable<mg_proto::json::Value> chat_search(Call& call);

} // namespace mgd::rpc::chat_search
