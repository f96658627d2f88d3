#pragma once
// The daemon's listening port: one HTTP route, "/", that upgrades to the client WebSocket.
// Every other request is refused by hand: 404 for other paths, 405 for other methods, 400 for a
// request that is no WebSocket opening handshake, 426 for a connection that cannot be upgraded.

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "mgd/server/handler.hpp"

namespace mgd::server {

class PendingHellos;

class Server {
public:
    // Binds and listens at once, so that a bad address fails before anything else starts; the
    // bound port is what the pairing link and "local-pairing.json" carry from then on.
    // Throws std::runtime_error "could not listen on {address}: {reason}".
    static std::shared_ptr<Server> bind(boost::asio::any_io_executor pool, const boost::asio::ip::tcp::endpoint& address);
    ~Server();

    // The bound address (the real port when 0 was asked for).
    boost::asio::ip::tcp::endpoint local_endpoint() const;

    // Accepts connections until stop(); each runs in a task of its own.
    boost::asio::awaitable<void> run(AppPtr app, Hooks hooks, HelloLimits limits = {});
    // Stops accepting and drops every open connection.
    void stop();
    // Connections (upgraded sockets) still running.
    std::size_t active() const;
    // Its connections still in their hello, for the relay's forwarded ones to join.
    std::shared_ptr<PendingHellos> hellos() const;

    struct Impl;

private:
    explicit Server(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

// For main: serves on a bound server until its stop().
boost::asio::awaitable<void> serve(AppPtr app, std::shared_ptr<Server> server, Hooks hooks = {});

} // namespace mgd::server
