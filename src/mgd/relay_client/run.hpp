#pragma once
// The relay connection's one task: dial the control socket, answer the challenge, take over the
// clients the relay announces, carry requests and pushes; redial 5 s after every end.

#include <chrono>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mgd/server/handler.hpp"
#include "mgd/server/pending_hellos.hpp"

namespace mgd::relay_client {

inline constexpr std::chrono::seconds redial_delay{5};

// Never returns while the App holds a relay handle; returns at once when it holds none.
// Forwarded clients are served with `hooks`, as clients of the listening port are, and count in
// `hellos` (the listening port's; none: a list of their own) until admitted.
boost::asio::awaitable<void> run(server::AppPtr app, server::Hooks hooks, boost::asio::any_io_executor pool,
                                 std::shared_ptr<server::PendingHellos> hellos = nullptr);

} // namespace mgd::relay_client
