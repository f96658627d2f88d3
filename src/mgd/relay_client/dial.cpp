/*
 * Opens a websocket to the relay over TLS or plain TCP and returns it as a FrameSocket. dial()
 * builds and parses the URL, finds the endpoints, refuses unencrypted ones outside the loopback,
 * then connects and runs the handshakes in turn. Meanwhile the DialAbort holds a callback that
 * stops the step in progress, and check() after each wait turns an abort into operation_aborted.
 * RelaySocket translates between websocket messages and WireFrames.
 */
#include "mgd/relay_client/dial.hpp"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "mg_client/tls.hpp"
#include "mg_client/url.hpp"
#include "mgd/os/descriptors.hpp"
#include "mgd/server/handler.hpp"

namespace mgd::relay_client {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

namespace {

// One type serves both transports, with Stream being the TLS or the plain TCP stream. Reads share
// buffer_, and Beast allows one read and one write in flight, so callers must not overlap two
// receives or two sends.
template <class Stream>
class RelaySocket final : public server::FrameSocket {
public:
    template <class... A>
    explicit RelaySocket(A&&... a) : ws(std::forward<A>(a)...) {}

    // A websocket close yields a Close frame, a connection that ends without one yields none, and
    // other errors are thrown. A peer that drops TLS without its closing message counts as such an
    // end.
    asio::awaitable<std::optional<server::WireFrame>> receive() override {
        buffer_.clear();
        auto [ec, n] = co_await ws.async_read(buffer_, asio::as_tuple(use_awaitable));
        (void)n;
        if (ec == websocket::error::closed) co_return server::WireFrame{server::WireFrame::Close{}};
        if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) co_return std::nullopt;
        if (ec) throw boost::system::system_error(ec);
        auto data = buffer_.cdata();
        auto* p = static_cast<const char*>(data.data());
        if (ws.got_text()) co_return server::WireFrame{server::WireFrame::Text{std::string(p, data.size())}};
        co_return server::WireFrame{server::WireFrame::Binary{std::vector<std::uint8_t>(p, p + data.size())}};
    }

    asio::awaitable<void> send(server::WireFrame frame) override {
        if (auto* t = std::get_if<server::WireFrame::Text>(&frame.value)) {
            // The message type sticks to the stream, so every write sets it again.
            ws.text(true);
            co_await ws.async_write(asio::buffer(t->text), use_awaitable);
        } else if (auto* b = std::get_if<server::WireFrame::Binary>(&frame.value)) {
            co_await send_binary(b->bytes);
        } else if (std::holds_alternative<server::WireFrame::Control>(frame.value)) {
            co_await ws.async_ping({}, use_awaitable);
        } else {
            co_await ws.async_close(websocket::close_code::none, use_awaitable);
        }
    }

    asio::awaitable<void> send_binary(std::span<const std::uint8_t> bytes) override {
        ws.binary(true);
        co_await ws.async_write(asio::buffer(bytes.data(), bytes.size()), use_awaitable);
    }

    void set_message_limit(std::size_t bytes) override { ws.read_message_max(bytes); }

    // Cuts the connection without a close handshake; operations still waiting on the socket then
    // fail. Errors are ignored, as the socket may be closed already.
    void drop() override {
        boost::system::error_code ec;
        auto& sock = beast::get_lowest_layer(ws).socket();
        sock.shutdown(tcp::socket::shutdown_both, ec);
        sock.close(ec);
    }

    asio::any_io_executor executor() override { return ws.get_executor(); }

    websocket::stream<Stream> ws;

private:
    beast::flat_buffer buffer_;
};

template <class Ws>
void configure(Ws& ws) {
    // The suggested client handshake timeout stays in force, which is why this runs before the
    // websocket handshake.
    websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
    // The handler pings forwarded clients itself; the control socket is kept alive by the relay.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.read_message_max(server::max_message_bytes);
    ws.auto_fragment(false);
}

// An IPv6 address contains colons and needs brackets to set it apart from the port, which is
// always appended.
std::string host_header(const mg_client::WsUrl& url) {
    return (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) + ":" + url.port;
}

// The endpoint of a URL whose host is an IP address and whose port a number.
std::optional<tcp::endpoint> numeric_endpoint(const mg_client::WsUrl& url) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address(url.host, ec);
    unsigned port = 0;
    auto [end, err] = std::from_chars(url.port.data(), url.port.data() + url.port.size(), port);
    // The whole text must be a number in range: "443x" stops before its end and "70000" exceeds
    // 65535, so both give none.
    if (ec || err != std::errc{} || end != url.port.data() + url.port.size() || port > 65535) return std::nullopt;
    return tcp::endpoint(address, static_cast<unsigned short>(port));
}

} // namespace

// The path is expected without a leading slash, as only the base is trimmed: a base ending in two
// slashes and the path "a" meet with one.
std::string relay_url(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    std::string out(base);
    out += '/';
    out += path;
    return out;
}

// base and path are views, and base is still read after the lookup, so the caller must keep their
// text alive until the wait is over.
asio::awaitable<std::shared_ptr<server::FrameSocket>> dial(asio::any_io_executor strand, std::string_view base,
                                                           std::string_view path, std::shared_ptr<DialAbort> abort) {
    const std::string text = relay_url(base, path);
    auto url = mg_client::parse_ws_url(text);
    if (!abort) abort = std::make_shared<DialAbort>();
    // Whatever abort() closes lives only as long as this frame.
    struct Forget {
        DialAbort& abort;
        ~Forget() { abort.on_abort(nullptr); }
    } forget{*abort};
    auto check = [&abort] {
        if (abort->aborted()) throw boost::system::system_error(asio::error::operation_aborted);
    };

    std::vector<tcp::endpoint> endpoints;
    if (auto at = numeric_endpoint(url)) {
        // No lookup (and no turn on the resolver's one thread) for an address.
        endpoints.push_back(*at);
    } else {
        tcp::resolver resolver(strand);
        abort->on_abort([&resolver] { resolver.cancel(); });
        auto results = co_await resolver.async_resolve(url.host, url.port, use_awaitable);
        abort->on_abort(nullptr);
        for (const auto& r : results) endpoints.push_back(r.endpoint());
    }
    check();
    // Judged by resolved address, not by name, and before any connection: one address outside the
    // loopback among several is enough to refuse an unencrypted URL.
    for (const auto& e : endpoints)
        if (!url.secure && !e.address().is_loopback())
            throw std::runtime_error("the relay URL " + std::string(base) +
                                     " is not encrypted: use wss://, ws:// is only for the loopback address");

    auto closer = [&abort](auto& s) {
        std::weak_ptr<std::remove_reference_t<decltype(*s)>> weak = s;
        abort->on_abort([weak] {
            if (auto l = weak.lock()) l->drop();
        });
    };
    if (url.secure) {
        auto s = std::make_shared<RelaySocket<beast::ssl_stream<beast::tcp_stream>>>(strand, mg_client::tls_context());
        closer(s);
        auto& tls = s->ws.next_layer();
        co_await beast::get_lowest_layer(s->ws).async_connect(endpoints, use_awaitable);
        check();
        // The socket exists only once the connect has opened it, so the flag cannot be set
        // earlier.
        os::descriptors::set_close_on_exec(beast::get_lowest_layer(s->ws).socket().native_handle());
        // The server name travels in the client's first handshake message, so it and the host name
        // check below must be set before the handshake.
        if (!SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str()))
            throw boost::system::system_error(
                boost::system::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
        tls.set_verify_callback(asio::ssl::host_name_verification(url.host));
        co_await tls.async_handshake(asio::ssl::stream_base::client, use_awaitable);
        check();
        configure(s->ws);
        co_await s->ws.async_handshake(host_header(url), url.target, use_awaitable);
        check();
        beast::get_lowest_layer(s->ws).expires_never();
        co_return s;
    }
    auto s = std::make_shared<RelaySocket<beast::tcp_stream>>(strand);
    closer(s);
    co_await beast::get_lowest_layer(s->ws).async_connect(endpoints, use_awaitable);
    check();
    // Agents' processes must not hold the relay's sockets.
    os::descriptors::set_close_on_exec(beast::get_lowest_layer(s->ws).socket().native_handle());
    configure(s->ws);
    co_await s->ws.async_handshake(host_header(url), url.target, use_awaitable);
    check();
    // Leaving the frame clears the abort callback, so a later abort no longer touches the returned
    // socket.
    co_return s;
}

} // namespace mgd::relay_client
