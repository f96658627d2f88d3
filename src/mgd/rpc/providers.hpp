#pragma once
// Arms of the agent provider kinds.

#include "mgd/rpc/call.hpp"

namespace mgd::app {
class App;
}

namespace mgd::rpc::providers {

// The reply of every provider kind: announces the agent definitions ("agentsChanged"), then
// gives the provider list.
mg_proto::json::Value reply(app::App& app);

boost::asio::awaitable<mg_proto::json::Value> providers_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> provider_set(Call& call);
boost::asio::awaitable<mg_proto::json::Value> provider_reset(Call& call);
boost::asio::awaitable<mg_proto::json::Value> providers_refresh(Call& call);
boost::asio::awaitable<mg_proto::json::Value> provider_install(Call& call);

} // namespace mgd::rpc::providers
