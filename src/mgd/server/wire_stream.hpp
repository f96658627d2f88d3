#pragma once
// The TCP stream under a listening-port WebSocket, taking its writes one at a time and each one
// whole: Beast's own (the hello, pings, its answers to the peer's pings and closes) and the runs
// of binary messages the connection's writer frames itself queue behind each other, so that the
// bytes of one never land inside another. Touched only on the socket's strand.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>

namespace mgd::server {

class WireStream {
public:
    using executor_type = boost::beast::tcp_stream::executor_type;
    using next_layer_type = boost::beast::tcp_stream;

    explicit WireStream(boost::beast::tcp_stream stream) : stream_(std::move(stream)) {}
    ~WireStream() {
        // Writes still queued would start on a stream that is gone.
        queue_->gone = true;
        queue_->waiting.clear();
    }
    WireStream(const WireStream&) = delete;
    WireStream& operator=(const WireStream&) = delete;

    executor_type get_executor() noexcept { return stream_.get_executor(); }
    next_layer_type& next_layer() noexcept { return stream_; }
    const next_layer_type& next_layer() const noexcept { return stream_; }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        return stream_.async_read_some(buffers, std::forward<Token>(token));
    }

    // Beast's writes: all of `buffers`, after every write queued before.
    template <class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        return async_write_whole(buffers, std::function<bool()>{}, std::forward<Token>(token));
    }

    // All of `buffers`, after every write queued before; when its turn comes and `may_start`
    // says no, nothing is written and it fails with `refused`.
    template <class ConstBuffers, class Token>
    auto async_write_whole(const ConstBuffers& buffers, std::function<bool()> may_start, Token&& token,
                           boost::system::error_code refused = boost::asio::error::operation_aborted) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const ConstBuffers& bytes, std::function<bool()> check, boost::system::error_code no) {
                using Handler = decltype(handler);
                auto h = std::make_shared<Handler>(std::move(handler));
                auto queue = queue_;
                auto* stream = &stream_;
                queue->run([queue, stream, h, bytes, check = std::move(check), no] {
                    auto ex = boost::asio::get_associated_executor(*h, stream->get_executor());
                    if (check && !check()) {
                        boost::asio::post(ex, [h, no] { std::move (*h)(no, 0); });
                        queue->next();
                        return;
                    }
                    boost::asio::async_write(
                        *stream, bytes,
                        boost::asio::bind_executor(ex, [queue, h](boost::system::error_code ec, std::size_t n) {
                            queue->next();
                            std::move (*h)(ec, n);
                        }));
                });
            },
            token, buffers, std::move(may_start), refused);
    }

private:
    struct Queue {
        bool writing = false;
        bool gone = false;
        std::deque<std::function<void()>> waiting;

        void run(std::function<void()> start) {
            if (writing) {
                waiting.push_back(std::move(start));
                return;
            }
            writing = true;
            start();
        }
        void next() {
            writing = false;
            if (gone || waiting.empty()) return;
            auto start = std::move(waiting.front());
            waiting.pop_front();
            writing = true;
            start();
        }
    };

    boost::beast::tcp_stream stream_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

// Beast's close handshake ends the TCP stream underneath.
inline void teardown(boost::beast::role_type role, WireStream& stream, boost::system::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(role, stream.next_layer(), ec);
}

template <class Handler>
void async_teardown(boost::beast::role_type role, WireStream& stream, Handler&& handler) {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

} // namespace mgd::server
