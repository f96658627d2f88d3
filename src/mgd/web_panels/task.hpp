#pragma once
// The web page watcher: keeps one watch per folder of a stored local page and, a short while
// after files of such a folder change, raises the revision of every web node whose page lies
// there, so that clients reload it.

#include <memory>

#include <boost/asio/awaitable.hpp>

namespace mgd::app {
class App;
}

namespace mgd::web_panels {

// Runs while the daemon runs; ends only when no inotify instance can be made.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);

} // namespace mgd::web_panels
