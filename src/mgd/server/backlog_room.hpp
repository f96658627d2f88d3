#pragma once
// Room in a connection's backlog: a terminal forwarder that paused on a full backlog waits on its
// own doorbell, which the writer rings as soon as what it has written brings the backlog under
// the forwarder's limit.

#include <cstdint>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "mg_client/channels.hpp"
#include "mgd/server/connection.hpp"

namespace mgd::server {

// The writer has put `n` bytes of `backlog` on the wire.
void backlog_taken(Backlog& backlog, std::int64_t n);

// Until at most `limit` bytes wait for the connection's writer; false once the connection is
// over. `bell` is the waiter's own.
boost::asio::awaitable<bool> backlog_under(std::weak_ptr<ClientConnection> connection, std::int64_t limit,
                                           std::shared_ptr<mg_client::channels::Doorbell> bell);

// The connection is over: every wait on its backlog ends.
void backlog_closed(const Backlog& backlog);

} // namespace mgd::server
