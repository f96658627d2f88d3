/*
 * Answers sealed requests over loopback with the result given to the constructor. The constructor
 * binds a port, spawns the accept loop and then starts the threads; url() gives clients the
 * address. An accepted socket becomes a session on a strand of its own, so sessions can run in
 * parallel while the steps of one never overlap. A session exchanges hellos first, then loops over
 * frames and writes one reply before it reads the next frame. The key and the result are shared by
 * the sessions across threads and stay unchanged after construction.
 */
#pragma once
// The least a host can do for a sealed request: a Beast WebSocket server with the daemon's socket
// settings that runs the same hello, opens each frame, reads its envelope and seals one fixed
// result back under the request's id, all inline in one task per connection. No store, no
// dispatch, no queues: what the daemon is measured against.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "mg_crypto/bytes.hpp"
#include "mg_crypto/channel.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/handshake.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mg_proto/messages/host_message.hpp"
#include "mg_proto/upload.hpp"

namespace host_bench {

class BareHost {
public:
    BareHost(unsigned threads, mg_proto::json::Value result)
        : io_(static_cast<int>(threads)), acceptor_(boost::asio::make_strand(io_)), result_(std::move(result)) {
        using tcp = boost::asio::ip::tcp;
        // Port 0 lets the system pick a free port, which url() reads back from the bound acceptor.
        tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(at.protocol());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(at);
        acceptor_.listen();
        // Spawned before the threads start: run() returns at once on a context without work, and
        // the pending accept then keeps the threads in it.
        boost::asio::co_spawn(acceptor_.get_executor(), accept_loop(), boost::asio::detached);
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    ~BareHost() {
        // The pending accept would keep run() from returning, so without stop() the joins would
        // hang. Sessions still open are dropped where they stand.
        io_.stop();
        for (auto& t : threads_) t.join();
    }
    BareHost(const BareHost&) = delete;
    BareHost& operator=(const BareHost&) = delete;

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/"; }

private:
    using tcp = boost::asio::ip::tcp;
    using Ws = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    boost::asio::awaitable<void> accept_loop() {
        for (;;) {
            auto [ec, socket] = co_await acceptor_.async_accept(boost::asio::make_strand(io_),
                                                                boost::asio::as_tuple(boost::asio::use_awaitable));
            if (ec) co_return;
            socket.set_option(tcp::no_delay(true));
            // Taken before the socket is moved from, since the order in which a call's arguments
            // are evaluated is not fixed.
            auto ex = socket.get_executor();
            boost::asio::co_spawn(ex, session(std::move(socket)), boost::asio::detached);
        }
    }

    boost::asio::awaitable<void> session(tcp::socket socket) {
        namespace websocket = boost::beast::websocket;
        using boost::asio::use_awaitable;
        Ws ws(std::move(socket));
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::seconds(30);
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws.set_option(timeouts);
        ws.read_message_max(64ull << 20);
        ws.write_buffer_bytes(128 * 1024);
        ws.auto_fragment(false);
        auto [aec] = co_await ws.async_accept(boost::asio::as_tuple(use_awaitable));
        if (aec) co_return;

        boost::beast::flat_buffer buffer;
        // Without as_tuple a failed read throws; the detached spawn drops the exception, and only
        // this session ends.
        co_await ws.async_read(buffer, use_awaitable);
        auto intake = mg_proto::handshake::read_client_hello(boost::beast::buffers_to_string(buffer.data()));
        auto admission = mg_proto::handshake::admit(key_, "bare", intake);
        // The hello goes out as text and the sealed frames as binary, so the mode has to change
        // between the two writes.
        ws.text(true);
        co_await ws.async_write(boost::asio::buffer(admission.hello_text), use_awaitable);
        ws.binary(true);

        mg_crypto::Bytes plain, sealed;
        for (;;) {
            buffer.clear();
            auto [ec, n] = co_await ws.async_read(buffer, boost::asio::as_tuple(use_awaitable));
            (void)n;
            if (ec) co_return;
            auto data = buffer.cdata();
            plain.clear();
            admission.channel.opener.open({static_cast<const std::uint8_t*>(data.data()), data.size()}, plain);
            if (!plain.empty() && plain[0] == static_cast<std::uint8_t>(mg_proto::FrameKind::Upload)) {
                // Upload data is acknowledged at once, nothing written: the frame cost alone.
                auto u = mg_proto::upload::decode({plain.data() + 1, plain.size() - 1});
                if (!u) co_return;
                // The id and the end are taken out before plain, which holds the frame just
                // decoded, is overwritten with the acknowledgement. A payload of 1,000 bytes at
                // offset 4,000 is acknowledged as 5,000.
                std::string id(u->attachment_id);
                auto end = u->offset + u->payload.size();
                plain.assign(1, static_cast<std::uint8_t>(mg_proto::FrameKind::Upload));
                mg_proto::upload::encode(mg_proto::UploadOp::Ack, id, end, {}, plain);
                sealed.clear();
                admission.channel.sealer.seal(plain, sealed);
                co_await ws.async_write(boost::asio::buffer(sealed), use_awaitable);
                continue;
            }
            // The test for empty comes first so that plain[0] exists. A frame of another kind ends
            // the session without a reply.
            if (plain.empty() || plain[0] != static_cast<std::uint8_t>(mg_proto::FrameKind::Message)) co_return;
            auto envelope = mg_proto::messages::read_envelope(
                std::string_view(reinterpret_cast<const char*>(plain.data()) + 1, plain.size() - 1));
            mg_proto::messages::HostMessage reply{mg_proto::messages::HostResponse{envelope.id, result_}};
            auto text = mg_proto::messages::write_host_message(reply);
            plain.clear();
            plain.push_back(static_cast<std::uint8_t>(mg_proto::FrameKind::Message));
            plain.insert(plain.end(), text.begin(), text.end());
            sealed.clear();
            admission.channel.sealer.seal(plain, sealed);
            // Awaited before the next read, so the stream never has two writes under way and
            // replies leave in the order they were sealed.
            co_await ws.async_write(boost::asio::buffer(sealed), use_awaitable);
        }
    }

    // Declared before the acceptor, which still needs it while being destroyed: members go in
    // reverse order.
    boost::asio::io_context io_;
    tcp::acceptor acceptor_;
    mg_proto::json::Value result_;
    mg_crypto::KeyPair key_ = mg_crypto::KeyPair::generate();
    std::vector<std::thread> threads_;
};

} // namespace host_bench
