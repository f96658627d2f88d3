#pragma once
// Reading an inotify instance inside the Asio loop: every read's worth of events goes to a
// callback until the descriptor closes or the callback declines more.

#include <cstddef>
#include <functional>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

namespace mgd::os::inotify {

// `deliver` gets whole events (the kernel never splits one) and returns false to stop.
boost::asio::awaitable<void> read_events(boost::asio::posix::stream_descriptor& fd,
                                         std::function<bool(const char* data, std::size_t size)> deliver);

} // namespace mgd::os::inotify
