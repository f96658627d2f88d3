#pragma once
// The agent sleep planner's task: one per daemon, evaluating when its wake signal rings, when a
// chat's state that matters to it changes, and at the time the last pass asked for.

#include <memory>

#include <boost/asio/awaitable.hpp>

namespace mgd::app {
class App;
}

namespace mgd::agents::sleep {

// Never returns.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);

} // namespace mgd::agents::sleep
