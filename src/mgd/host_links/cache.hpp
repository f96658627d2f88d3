#pragma once
// The open connections to the user's linked hosts, by host id: filled when a dial succeeds,
// emptied for a host whose link changes. The lock is never held across a wait.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/host.hpp"

namespace mg_client {
class Connection;
}

namespace mgd::app {
class App;
}

namespace mgd::host_links {

using AppPtr = std::shared_ptr<app::App>;
using ConnectionPtr = std::shared_ptr<mg_client::Connection>;

class HostLinks {
public:
    // The cached connection when it is still open, else a new one (which then replaces the entry).
    boost::asio::awaitable<ConnectionPtr> connection(AppPtr app, mg_proto::domain::HostLink link);
    void forget(const std::string& host_id);

private:
    std::mutex mutex_;
    std::map<std::string, ConnectionPtr> open_;
};

// The App's one cache.
HostLinks& cache_of(app::App& app);

} // namespace mgd::host_links
