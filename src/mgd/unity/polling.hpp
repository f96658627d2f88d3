#pragma once
// The task that asks the `unity` tool every 2 s which editors run and reports each Unity
// workspace's editor to the monitor.

#include <chrono>
#include <filesystem>
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace mgd::app {
class App;
}

namespace mgd::unity {

inline constexpr std::chrono::seconds poll_period{2};

// Polls for the daemon's life; ends at once when the host has no `unity` tool.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);
// One poll: throws the store's or the tool's error (the monitor is then left as it was).
boost::asio::awaitable<void> poll(app::App& app, std::filesystem::path cli);

} // namespace mgd::unity
