#pragma once
// Links to the user's other hosts: stored in the device that stands for the other host (so that
// it is admitted here by its key), dialled as a client with this host's own key, their open
// connections cached, and single requests forwarded to them.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_client/connection.hpp"
#include "mgd/host_links/cache.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/request.hpp"

namespace mgd::app {
class App;
}

namespace mgd::host_links {

inline constexpr std::chrono::seconds connect_limit{5};

// Checks the key against the id and stores the link in its device; nothing changes for a link
// stored already as it is.
void add(app::App& app, const mg_proto::domain::HostLink& link);
// Every stored link, oldest device first.
std::vector<mg_proto::domain::HostLink> links(app::App& app);
// The one link whose id is `host` exactly or whose name is `host` ignoring ASCII case.
mg_proto::domain::HostLink resolve(app::App& app, const std::string& host);
// Every link with whether a connection to it can be had now; links are tried at once.
boost::asio::awaitable<std::vector<mg_proto::domain::LinkedHost>> list(AppPtr app);
// The linked host's result for `request`; "on {host}: {failure}" when the request fails there.
boost::asio::awaitable<mg_proto::json::Value> forward(AppPtr app, std::string host, mg_proto::messages::Request request);

// Tries the link's endpoints, then its relay, one after the other, each within connect_limit.
boost::asio::awaitable<ConnectionPtr> dial(AppPtr app, mg_proto::domain::HostLink link);

} // namespace mgd::host_links
