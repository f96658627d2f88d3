#include "mgd/server/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "mgd/app/pairing.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/descriptors.hpp"
#include "mgd/server/error_text.hpp"
#include "mgd/server/log.hpp"
#include "mgd/server/pending_hellos.hpp"
#include "mgd/server/wire_stream.hpp"

namespace mgd::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

namespace {

// What a connection's read buffer keeps between messages; a larger message's goes after it.
constexpr std::size_t kept_read_buffer = 1u << 20;


using Ws = websocket::stream<WireStream>;

constexpr std::chrono::seconds close_answer_wait{2};

class DirectSocket final : public FrameSocket {
public:
    explicit DirectSocket(Ws ws) : ws_(std::move(ws)) {}

    awaitable<std::optional<WireFrame>> receive() override {
        buffer_.clear();
        auto [ec, n] = co_await ws_.async_read(buffer_, asio::as_tuple(use_awaitable));
        (void)n;
        if (ec == websocket::error::closed) co_return WireFrame{WireFrame::Close{}};
        if (ec == asio::error::eof) co_return std::nullopt;
        if (ec) throw boost::system::system_error(ec);
        auto data = buffer_.cdata();
        auto* p = static_cast<const char*>(data.data());
        WireFrame frame = ws_.got_text() ? WireFrame{WireFrame::Text{std::string(p, data.size())}}
                                         : WireFrame{WireFrame::Binary{std::vector<std::uint8_t>(p, p + data.size())}};
        // A paste of megabytes leaves the buffer that large for the connection's life otherwise.
        if (buffer_.capacity() > kept_read_buffer) {
            buffer_.clear();
            buffer_.shrink_to_fit();
        }
        co_return frame;
    }

    awaitable<void> send(WireFrame frame) override {
        if (auto* t = std::get_if<WireFrame::Text>(&frame.value)) {
            ws_.text(true);
            co_await ws_.async_write(asio::buffer(t->text), use_awaitable);
        } else if (auto* b = std::get_if<WireFrame::Binary>(&frame.value)) {
            co_await send_binary(b->bytes);
        } else if (std::holds_alternative<WireFrame::Control>(frame.value)) {
            co_await ws_.async_ping({}, use_awaitable);
        } else {
            // The close waits for the peer's answer, but not for long: the socket is dropped
            // after that anyway.
            websocket::stream_base::timeout timeouts{};
            timeouts.handshake_timeout = close_answer_wait;
            timeouts.idle_timeout = websocket::stream_base::none();
            timeouts.keep_alive_pings = false;
            ws_.set_option(timeouts);
            co_await ws_.async_close(websocket::close_code::none, use_awaitable);
        }
    }

    awaitable<void> send_binary(std::span<const std::uint8_t> bytes) override {
        ws_.binary(true);
        co_await ws_.async_write(asio::buffer(bytes.data(), bytes.size()), use_awaitable);
    }

    // A final unmasked binary frame, as Beast writes it with fragmenting off.
    bool binary_header(std::size_t size, std::vector<std::uint8_t>& out) const override {
        out.push_back(0x82);
        if (size < 126) {
            out.push_back(static_cast<std::uint8_t>(size));
        } else if (size <= 0xffff) {
            out.push_back(126);
            for (int shift = 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
        } else {
            out.push_back(127);
            for (int shift = 56; shift >= 0; shift -= 8)
                out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> shift));
        }
        return true;
    }

    awaitable<void> send_framed(std::span<const std::uint8_t> bytes) override {
        // Checked when its turn comes: nothing follows the close frame Beast answers a peer's with.
        auto open = [this] { return ws_.is_open(); };
        co_await ws_.next_layer().async_write_whole(asio::buffer(bytes.data(), bytes.size()), open, use_awaitable,
                                                    websocket::error::closed);
    }

    void set_message_limit(std::size_t bytes) override { ws_.read_message_max(bytes); }

    void drop() override {
        boost::system::error_code ec;
        auto& sock = beast::get_lowest_layer(ws_).socket();
        sock.shutdown(tcp::socket::shutdown_both, ec);
        sock.close(ec);
    }

    void finish_sending() override {
        boost::system::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    asio::any_io_executor executor() override { return ws_.get_executor(); }

    bool local() const override {
        boost::system::error_code ec;
        auto peer = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec).address();
        if (peer.is_v6() && peer.to_v6().is_v4_mapped()) peer = asio::ip::make_address_v4(asio::ip::v4_mapped, peer.to_v6());
        return !ec && peer.is_loopback();
    }

private:
    Ws ws_;
    beast::flat_buffer buffer_;
};

std::string endpoint_text(const tcp::endpoint& e) {
    const auto a = e.address().to_string();
    return (e.address().is_v6() ? "[" + a + "]" : a) + ":" + std::to_string(e.port());
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool has_token(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        auto comma = list.find(',');
        auto item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (lower(item) == token) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// The refusal for a request that does not open the WebSocket, or none when it does.
std::optional<http::status> refusal(const http::request<http::empty_body>& req) {
    std::string_view target = req.target();
    if (auto q = target.find('?'); q != std::string_view::npos) target = target.substr(0, q);
    if (target != "/") return http::status::not_found;
    if (req.method() != http::verb::get) return http::status::method_not_allowed;
    if (!has_token(req[http::field::connection], "upgrade")) return http::status::bad_request;
    if (lower(req[http::field::upgrade]) != "websocket") return http::status::bad_request;
    if (req[http::field::sec_websocket_version] != "13") return http::status::bad_request;
    if (req.find(http::field::sec_websocket_key) == req.end()) return http::status::bad_request;
    // HTTP/1.0 has no upgrade mechanism.
    if (req.version() < 11) return http::status::upgrade_required;
    return std::nullopt;
}

std::string_view refusal_body(http::status s) {
    switch (s) {
    case http::status::not_found:
        return "not found\n";
    case http::status::method_not_allowed:
        return "only GET upgrades to a WebSocket here\n";
    case http::status::upgrade_required:
        return "this connection cannot be upgraded\n";
    default:
        return "not a WebSocket opening handshake\n";
    }
}

// The HTTP request on a new connection: refused by hand, or upgraded to the client WebSocket.
awaitable<std::shared_ptr<DirectSocket>> upgrade(std::shared_ptr<const Context> ctx, tcp::socket socket, PendingPtr pending) {
    beast::tcp_stream stream(std::move(socket));
    DropWhilePending droppable(pending, [&stream] {
        boost::system::error_code ignored;
        stream.socket().close(ignored);
    });
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    parser.header_limit(16 * 1024);
    stream.expires_after(ctx->hello_limits.timeout);
    auto [ec, n] = co_await http::async_read(stream, buffer, parser, asio::as_tuple(use_awaitable));
    (void)n;
    if (ec) co_return nullptr;
    auto req = parser.release();

    if (auto status = refusal(req)) {
        http::response<http::string_body> res{*status, req.version()};
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        if (*status == http::status::method_not_allowed) res.set(http::field::allow, "GET");
        if (*status == http::status::upgrade_required) {
            res.set(http::field::upgrade, "websocket");
        }
        res.keep_alive(false);
        if (req.method() != http::verb::head) res.body() = std::string(refusal_body(*status));
        res.prepare_payload();
        co_await http::async_write(stream, res, asio::as_tuple(use_awaitable));
        boost::system::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        co_return nullptr;
    }

    stream.expires_never();
    Ws ws(std::move(stream));
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(30);
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.read_message_max(max_message_bytes);
    ws.write_buffer_bytes(128 * 1024);
    ws.auto_fragment(false);
    DropWhilePending droppable_ws(pending, [&ws] {
        boost::system::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    });
    auto [aec] = co_await ws.async_accept(req, asio::as_tuple(use_awaitable));
    if (aec) co_return nullptr;
    co_return std::make_shared<DirectSocket>(std::move(ws));
}

} // namespace

struct Server::Impl {
    Impl(asio::any_io_executor ex, tcp::acceptor a) : pool(std::move(ex)), acceptor(std::move(a)) {}
    asio::any_io_executor pool;
    tcp::acceptor acceptor;
    std::atomic<bool> stopped{false};
    mutable std::mutex mutex;
    std::map<const FrameSocket*, std::weak_ptr<FrameSocket>> sockets;
    // Connections still in their hello; the relay's forwarded ones share it.
    std::shared_ptr<PendingHellos> hellos = std::make_shared<PendingHellos>();
};

namespace {
// Keeps the socket listed while its connection runs, so that stop() can drop it.
struct Listed {
    std::shared_ptr<Server::Impl> impl;
    const FrameSocket* key;
    Listed(std::shared_ptr<Server::Impl> i, const std::shared_ptr<FrameSocket>& s) : impl(std::move(i)), key(s.get()) {
        std::lock_guard lock(impl->mutex);
        impl->sockets[key] = s;
    }
    ~Listed() {
        std::lock_guard lock(impl->mutex);
        impl->sockets.erase(key);
    }
};

// Takes the connection off the pending list when it ends, admitted or not.
struct Unpend {
    std::shared_ptr<Server::Impl> impl;
    PendingPtr pending;
    ~Unpend() { impl->hellos->remove(*pending); }
};

awaitable<void> run_session(std::shared_ptr<const Context> ctx, std::shared_ptr<Server::Impl> impl, tcp::socket socket,
                            PendingPtr pending) {
    Unpend unpend{impl, pending};
    auto sock = co_await upgrade(ctx, std::move(socket), pending);
    if (!sock) co_return;
    std::weak_ptr<DirectSocket> weak = sock;
    DropWhilePending droppable(pending, [weak] {
        if (auto s = weak.lock()) s->drop();
    });
    sock->on_admitted([impl, pending] { impl->hellos->remove(*pending); });
    Listed listed(impl, sock);
    if (impl->stopped) co_return;
    std::optional<std::string> failure;
    try {
        co_await handle(ctx, sock);
    } catch (...) {
        failure = current_error_chain();
    }
    if (failure) log()->info("connection closed error={}", *failure);
}
} // namespace

Server::Server(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() = default;

std::shared_ptr<Server> Server::bind(asio::any_io_executor pool, const tcp::endpoint& address) {
    tcp::acceptor acceptor(asio::make_strand(pool));
    boost::system::error_code ec;
    acceptor.open(address.protocol(), ec);
    // Asio opens sockets without close-on-exec: a child must not hold the port.
    if (!ec)
        if (auto e = os::descriptors::set_close_on_exec(acceptor.native_handle()))
            ec.assign(e.value(), boost::system::generic_category());
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(address, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("could not listen on " + endpoint_text(address) + ": " + ec.message());
    auto server = std::shared_ptr<Server>(new Server(std::make_shared<Impl>(pool, std::move(acceptor))));
    app::pairing::set_bound_port(server->local_endpoint().port());
    log()->info("listening listen={}", endpoint_text(server->local_endpoint()));
    return server;
}

tcp::endpoint Server::local_endpoint() const { return impl_->acceptor.local_endpoint(); }

awaitable<void> Server::run(AppPtr app, Hooks hooks, HelloLimits limits) {
    auto ctx = std::make_shared<const Context>(Context{std::move(app), with_defaults(std::move(hooks)), impl_->pool, limits});
    while (!impl_->stopped) {
        auto [ec, socket] =
            co_await impl_->acceptor.async_accept(asio::make_strand(impl_->pool), asio::as_tuple(use_awaitable));
        if (ec) {
            if (impl_->stopped || ec == asio::error::operation_aborted) break;
            // Out of descriptors and the like: keep serving the connections we have.
            log()->warn("accept failed error={}", ec.message());
            asio::steady_timer pause(impl_->pool, std::chrono::milliseconds(50));
            co_await pause.async_wait(asio::as_tuple(use_awaitable));
            continue;
        }
        os::descriptors::set_close_on_exec(socket.native_handle());
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto ex = socket.get_executor();
        auto peer = socket.remote_endpoint(ignored).address();
        if (peer.is_v6() && peer.to_v6().is_v4_mapped()) peer = asio::ip::make_address_v4(asio::ip::v4_mapped, peer.to_v6());
        auto pending = impl_->hellos->add(ex, peer.to_string(), ctx->hello_limits);
        asio::co_spawn(ex, run_session(ctx, impl_, std::move(socket), std::move(pending)), asio::detached);
    }
}

std::shared_ptr<PendingHellos> Server::hellos() const { return impl_->hellos; }

std::size_t Server::active() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sockets.size();
}

void Server::stop() {
    impl_->stopped = true;
    std::vector<std::shared_ptr<FrameSocket>> open;
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& [k, w] : impl_->sockets)
            if (auto s = w.lock()) open.push_back(std::move(s));
    }
    for (auto& s : open) asio::post(s->executor(), [s] { s->drop(); });
    asio::post(impl_->acceptor.get_executor(), [impl = impl_] {
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
    });
}

awaitable<void> serve(AppPtr app, std::shared_ptr<Server> server, Hooks hooks) {
    co_await server->run(std::move(app), std::move(hooks));
}

} // namespace mgd::server
