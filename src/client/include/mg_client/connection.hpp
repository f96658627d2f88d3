#pragma once
// One encrypted WebSocket connection to a host, in the client role: the hello, then a writer
// that seals outgoing frames and a reader that opens incoming ones, completes waiting requests
// and publishes what the host pushes. Requests have a time limit and an idle connection is
// pinged, so a dead peer is noticed; no retries, no cache: callers add those.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_client/channels.hpp"
#include "mg_client/event.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/hello.hpp"
#include "mg_proto/messages/request.hpp"
#include "mg_proto/terminal.hpp"
#include "mg_proto/upload.hpp"

namespace mg_client {

// The host refused the hello.
class Rejected : public std::runtime_error {
public:
    explicit Rejected(std::string reason);
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// The host answered a request with an error; what() is its message, unchanged.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host gave no reply within the request's time limit.
class TimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How long a request waits for its reply by default.
inline constexpr std::chrono::seconds request_limit{30};

// The connection ended ("connection closed") or its writer did ("channel closed").
class ConnectionClosed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TerminalFrame {
    mg_proto::TerminalOp op;
    std::uint32_t terminal_id = 0;
    std::vector<std::uint8_t> payload;
};

struct UploadFrame {
    mg_proto::UploadOp op;
    std::string attachment_id;
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> payload;
};

namespace detail {
struct Shared;
}

class Connection {
public:
    // Connects to a ws:// or wss:// URL and runs the hello. Throws Rejected, std::runtime_error
    // ("expected HostHello, got ...", "bad key length", the JSON reader's message) or the socket's
    // boost::system::system_error.
    static boost::asio::awaitable<std::shared_ptr<Connection>>
    connect(std::string url, const mg_crypto::KeyPair& identity, std::string client_name,
            std::optional<std::string> pairing_token = std::nullopt);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends one request and waits for its reply: the result value, or HostError with the host's
    // message, ConnectionClosed, or TimedOut ("the host did not answer within {n} seconds").
    boost::asio::awaitable<mg_proto::json::Value> request_value(const mg_proto::messages::Request& request,
                                                                std::chrono::milliseconds limit = request_limit);

    // The reply decoded as R; the JSON reader's error when it does not decode.
    template <class R>
    boost::asio::awaitable<R> request(const mg_proto::messages::Request& request,
                                      std::chrono::milliseconds limit = request_limit) {
        auto v = co_await request_value(request, limit);
        if constexpr (std::is_same_v<R, mg_proto::json::Value>)
            co_return v;
        else
            co_return mg_proto::json::from_value<R>(v);
    }

    // Queues one plaintext frame (kind byte and body) as it is; for frames that are not requests.
    // False when the writer has ended.
    bool send_frame(std::vector<std::uint8_t> plaintext);

    // Each receiver sees what arrives after it was made; one that falls 4096 behind loses the
    // oldest and is told so. Once the connection has ended, a receiver takes what is left and
    // then sees the end.
    channels::Subscription<Event> events(boost::asio::any_io_executor ex);
    channels::Subscription<TerminalFrame> terminal_frames(boost::asio::any_io_executor ex);
    channels::Subscription<UploadFrame> upload_frames(boost::asio::any_io_executor ex);

    bool is_closed() const;
    // Completes once the reader has ended.
    boost::asio::awaitable<void> closed();

    // The host's hello as it was sent.
    const mg_proto::messages::HostHello& host_hello() const noexcept { return hello_; }

    struct Private;

private:
    Connection(mg_proto::messages::HostHello hello, std::shared_ptr<detail::Shared> shared,
               channels::Sender<std::vector<std::uint8_t>> outbound);

    mg_proto::messages::HostHello hello_;
    std::shared_ptr<detail::Shared> shared_;
    channels::Sender<std::vector<std::uint8_t>> outbound_;
    std::atomic<std::uint64_t> next_id_{1};
};

} // namespace mg_client
