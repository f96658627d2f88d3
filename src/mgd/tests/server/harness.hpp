#pragma once
// A daemon served in-process on 127.0.0.1 with a small request handler of the test's own, and
// helpers to drive it with mg_client and with raw sockets.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mg_client/connection.hpp"
#include "mgd/app/app.hpp"
#include "mgd/server/server.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::testing {

// Runs `co` on the pool and waits for it; its exception comes out here.
template <class T>
T run(boost::asio::any_io_executor ex, boost::asio::awaitable<T> co) {
    return boost::asio::co_spawn(ex, std::move(co), boost::asio::use_future).get();
}

class Daemon {
public:
    explicit Daemon(core::RunArgs args = {}, server::Hooks hooks = {});
    ~Daemon();

    boost::asio::any_io_executor executor() { return pool_.get_executor(); }
    app::App& app() { return *app_; }
    std::uint16_t port() const { return port_; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string local_token();

    // A client with a fresh key; `token` as in the hello.
    std::shared_ptr<mg_client::Connection> connect(const mg_crypto::KeyPair& key,
                                                   std::optional<std::string> token = std::nullopt,
                                                   std::string name = "test client");

private:
    TempDir dir_;
    boost::asio::thread_pool pool_{4};
    std::shared_ptr<app::App> app_;
    std::shared_ptr<server::Server> server_;
    std::future<void> serving_;
    std::uint16_t port_ = 0;
};

// The dispatcher the tests serve with:
// - hostInfo: {"hostId": ..., "connection": id}
// - devicesList: emits three events ("terminalRemoved" of terminals 0, 1, 2), then answers "done"
// - pairingCreate: a real invite for 15 minutes
// - every other kind: an error with a chain "outer: inner"
server::Hooks test_hooks();

} // namespace mgd::testing
