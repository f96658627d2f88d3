#pragma once
// Opening WebSockets to the relay: the control socket and one socket per forwarded client. Both
// are frame sockets, so a forwarded one goes straight to the connection handler.

#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mgd/server/socket.hpp"

namespace mgd::relay_client {

// The base without its trailing "/" characters, one "/", then the path.
std::string relay_url(std::string_view base, std::string_view path);

// TLS for wss://; plain ws:// only when every address of the host is a loopback address, since
// pushes, tokens and friend lists travel on the control socket. No time limit of its own.
// Throws std::runtime_error or boost::system::system_error.
boost::asio::awaitable<std::shared_ptr<server::FrameSocket>> dial(boost::asio::any_io_executor ex, std::string_view base,
                                                                  std::string_view path);

} // namespace mgd::relay_client
