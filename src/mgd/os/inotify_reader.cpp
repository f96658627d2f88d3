/*
 * Waits in the Asio loop until the descriptor is readable, then drains it with plain reads before
 * waiting again. The inner loop ends on EAGAIN, which only a non-blocking descriptor gives.
 */
#include "mgd/os/inotify_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace mgd::os::inotify {

namespace asio = boost::asio;

asio::awaitable<void> read_events(asio::posix::stream_descriptor& fd,
                                  std::function<bool(const char* data, std::size_t size)> deliver) {
    // Room for many events per read.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        auto [ec] = co_await fd.async_wait(asio::posix::stream_descriptor::wait_read, asio::as_tuple(asio::use_awaitable));
        // The descriptor may have been closed after the wait completed but before this resumed.
        if (ec || !fd.is_open())
            co_return;
        for (;;) {
            ssize_t n = ::read(fd.native_handle(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break; // drained
            // End of file and other errors end the coroutine quietly.
            if (n <= 0)
                co_return;
            if (!deliver(buffer.data(), static_cast<std::size_t>(n)))
                co_return;
        }
    }
}

} // namespace mgd::os::inotify
