#pragma once
// Arms of the host link kinds: storing a link, listing the links with whether each answers, and
// forwarding one request to a linked host.

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::host_links {

inline constexpr std::string_view no_nested_forward = "a forwarded request cannot itself be a hostLinkForward";

boost::asio::awaitable<mg_proto::json::Value> host_link_add(Call& call);
boost::asio::awaitable<mg_proto::json::Value> host_links_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> host_link_forward(Call& call);

} // namespace mgd::rpc::host_links
