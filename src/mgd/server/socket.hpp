#pragma once
// One WebSocket as the connection handler sees it, whether it came from the listening port or
// through the relay: a stream of frames to receive and a sink to send them to.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace mgd::server {

struct WireFrame {
    struct Text {
        std::string text;
    };
    struct Binary {
        std::vector<std::uint8_t> bytes;
    };
    // A ping or pong received (payload dropped); sent: a ping with an empty payload.
    struct Control {};
    struct Close {};
    std::variant<Text, Binary, Control, Close> value;
};

class FrameSocket {
public:
    virtual ~FrameSocket() = default;

    // The next frame; none when the stream has ended. A socket error throws
    // boost::system::system_error.
    virtual boost::asio::awaitable<std::optional<WireFrame>> receive() = 0;
    // Throws boost::system::system_error when the socket fails.
    virtual boost::asio::awaitable<void> send(WireFrame frame) = 0;
    // A binary message straight from the caller's buffer.
    virtual boost::asio::awaitable<void> send_binary(std::span<const std::uint8_t> bytes) {
        WireFrame frame{WireFrame::Binary{{bytes.begin(), bytes.end()}}};
        co_await send(std::move(frame));
    }
    // For a socket that can put several messages in one write: appends to `out` what goes on the
    // wire before a binary message of `size` bytes, and true. send_framed() then writes a run of
    // such headers, each followed by its message, as one. False (the default): every message goes
    // through send_binary().
    virtual bool binary_header(std::size_t size, std::vector<std::uint8_t>& out) const {
        (void)size;
        (void)out;
        return false;
    }
    // Throws boost::system::system_error when the socket fails.
    virtual boost::asio::awaitable<void> send_framed(std::span<const std::uint8_t> bytes) {
        (void)bytes;
        throw std::logic_error("this socket frames every message itself");
        co_return;
    }
    // Largest message accepted from now on.
    virtual void set_message_limit(std::size_t bytes) = 0;
    // Drops the socket without a close message; pending receives and sends fail.
    virtual void drop() = 0;
    // Ends the sending side once what was sent has gone out, and keeps receiving until the peer
    // leaves, so that the last messages are not lost to a reset. Sockets that cannot half-close
    // drop instead.
    virtual void finish_sending() { drop(); }
    // Where every operation on the socket must run (a strand of the daemon's runtime).
    virtual boost::asio::any_io_executor executor() = 0;
    // The peer is a process on this machine that dialled the listening port directly.
    virtual bool local() const { return false; }
    // The client was admitted (its HostHello sent): it no longer counts as a pending handshake.
    void admitted() {
        if (auto f = std::exchange(on_admitted_, nullptr)) f();
    }
    // What admitted() runs, once; set before the handler starts.
    void on_admitted(std::function<void()> f) { on_admitted_ = std::move(f); }

private:
    std::function<void()> on_admitted_;
};

} // namespace mgd::server
