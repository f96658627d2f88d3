/*
 * Opens an encrypted connection to a host over a WebSocket and carries requests, replies and
 * frames on it. connect() exchanges the two hellos, then starts two detached coroutines on one
 * strand: write_loop seals what send_frame() and request_value() queue, and read_loop opens what
 * arrives and hands it to Shared::dispatch(). Shared, held by the Connection and by read_loop,
 * matches replies to waiting requests by id and broadcasts events, terminal frames and upload
 * frames. When reading ends, finish() fails the waiting requests and closes the subscriptions.
 */
#include "mg_client/connection.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <map>
#include <mutex>
#include <variant>

#include "mg_client/tls.hpp"
#include "mg_client/url.hpp"
#include "mg_crypto/channel.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/handshake.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mg_proto/messages/host_message.hpp"

namespace mg_client {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::use_awaitable;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::any_io_executor>;

Rejected::Rejected(std::string reason)
    : std::runtime_error("host rejected connection: " + reason), reason_(std::move(reason)) {}

namespace {

// Items each broadcast keeps for a slow subscriber; one that falls further behind loses the oldest
// and is told how many.
constexpr std::size_t channel_capacity = 4096;

// The socket under the protocol, plain or with TLS.
class Transport {
public:
    virtual ~Transport() = default;
    // One whole message into `buffer`; false at a close frame. Throws system_error.
    virtual asio::awaitable<bool> read(beast::flat_buffer& buffer, bool& text) = 0;
    // `data` must stay alive until the write completes, and a WebSocket stream takes one write at
    // a time: connect() sends the hello, after that write_loop is the one writer.
    virtual asio::awaitable<void> write(asio::const_buffer data, bool text) = 0;
    // Drops the TCP connection without a close message.
    virtual void shut() = 0;
};

template <class Stream>
class WsTransport final : public Transport {
public:
    // Passes the strand, and for wss the TLS context, through the WebSocket stream to the stream
    // below it.
    template <class... A>
    explicit WsTransport(A&&... a) : ws(std::forward<A>(a)...) {}

    asio::awaitable<bool> read(beast::flat_buffer& buffer, bool& text) override {
        // The error comes back as a value, so a close frame can end the read quietly while other
        // failures throw.
        auto [ec, n] = co_await ws.async_read(buffer, asio::as_tuple(use_awaitable));
        (void)n;
        if (ec == websocket::error::closed) co_return false;
        if (ec) throw boost::system::system_error(ec);
        text = ws.got_text();
        co_return true;
    }
    asio::awaitable<void> write(asio::const_buffer data, bool text) override {
        // The text flag stays set on the stream, so it is set again before each write.
        ws.text(text);
        co_await ws.async_write(data, use_awaitable);
    }
    // Works on the TCP layer, below WebSocket and TLS, so no closing exchange is waited for.
    // Pending reads and writes end with an error. Both loops call this; the second call's shutdown
    // error is dropped in `ec`.
    void shut() override {
        boost::system::error_code ec;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws).close();
    }

    // Public because connect() must configure it and run the handshakes before it is used as a
    // Transport.
    websocket::stream<Stream> ws;
};

// How a request can end: a Value is the result, a string is the host's error message, and the mark
// means the time limit passed.
struct TimedOutMark {};
using Outcome = std::variant<mg_proto::json::Value, std::string, TimedOutMark>;
using Slot = asio::experimental::concurrent_channel<void(boost::system::error_code, Outcome)>;

std::string describe_first(bool got, bool text, const beast::flat_buffer& buffer) {
    // Tested first, because after a close frame `text` was not set by the read.
    if (!got) return "a close message";
    auto data = beast::buffers_to_string(buffer.data());
    if (text) return "text " + data;
    return "binary message of " + std::to_string(data.size()) + " bytes";
}

} // namespace

namespace detail {

struct Shared {
    explicit Shared(asio::any_io_executor ex) : closed_signal(ex, 0) {}

    // Guards `pending` and `closed`. Slots are sent to or closed after it is released.
    std::mutex mutex;
    // Waiting requests by id. An entry leaves by a reply, a timeout, a failed send or finish(),
    // whichever comes first.
    std::map<std::uint64_t, std::shared_ptr<Slot>> pending;
    bool closed = false;
    // Lets is_closed() answer without the mutex. It is set after the broadcasts are closed.
    std::atomic<bool> closed_flag{false};
    // Nothing is ever sent on it: closing it completes every wait for the end.
    asio::experimental::concurrent_channel<void(boost::system::error_code)> closed_signal;

    channels::Broadcast<Event> events{channel_capacity};
    channels::Broadcast<TerminalFrame> terminals{channel_capacity};
    channels::Broadcast<UploadFrame> uploads{channel_capacity};

    void finish() {
        std::map<std::uint64_t, std::shared_ptr<Slot>> dropped;
        {
            // Setting `closed` and emptying the map in one locked step leaves no gap: a request
            // either sees `closed` or has its slot in `dropped`.
            std::lock_guard lock(mutex);
            closed = true;
            dropped.swap(pending);
        }
        // The waiting receive in request_value() then completes with an error, which becomes
        // ConnectionClosed.
        for (auto& [id, slot] : dropped) slot->close();
        // Subscribers take what arrived, then see the end instead of waiting for ever.
        events.close();
        terminals.close();
        uploads.close();
        closed_flag = true;
        closed_signal.close();
    }

    void complete(std::uint64_t id, Outcome outcome) {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard lock(mutex);
            auto it = pending.find(id);
            // No one waits under this id: the request timed out, or was answered before. Of two
            // replies to id 7 the first removes the entry and the second stops here.
            if (it == pending.end()) return;
            slot = std::move(it->second);
            pending.erase(it);
        }
        // The slot has room for one outcome, so this never blocks. If the timer's mark got there
        // first and is still unread, this outcome is dropped.
        slot->try_send(boost::system::error_code{}, std::move(outcome));
    }

    // Sorts one opened frame by its first byte. An empty frame, an unknown kind or a body that
    // does not decode is skipped, and the connection goes on.
    void dispatch(std::span<const std::uint8_t> plain) {
        if (plain.empty()) return;
        auto kind = mg_proto::frame_kind_of(plain[0]);
        if (!kind) return;
        // A view into read_loop's buffer, which the next frame overwrites, so what is passed on
        // must own its bytes.
        auto body = plain.subspan(1);
        switch (*kind) {
        case mg_proto::FrameKind::Message: {
            namespace m = mg_proto::messages;
            m::HostMessage msg;
            try {
                msg = m::read_host_message(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
            } catch (const mg_proto::json::Error&) {
                return; // unreadable, or an event this side does not know
            }
            if (auto* r = std::get_if<m::HostResponse>(&msg))
                complete(r->id, std::move(r->result));
            else if (auto* e = std::get_if<m::HostError>(&msg))
                complete(e->id, std::move(e->message));
            else
                events.send(Event{std::move(std::get<m::HostEvent>(msg).event)});
            return;
        }
        case mg_proto::FrameKind::Terminal:
            if (auto f = mg_proto::terminal::decode(body))
                terminals.send(TerminalFrame{f->op, f->terminal_id, {f->payload.begin(), f->payload.end()}});
            return;
        case mg_proto::FrameKind::Upload:
            if (auto f = mg_proto::upload::decode(body))
                uploads.send(UploadFrame{f->op, std::string(f->attachment_id), f->offset,
                                         {f->payload.begin(), f->payload.end()}});
            return;
        }
    }
};

} // namespace detail

namespace {

// Runs detached, so it takes its arguments by value and keeps them alive itself. It must be the
// only user of `opener`, whose counter has to follow the order in which frames arrive.
asio::awaitable<void> read_loop(std::shared_ptr<Transport> transport, std::shared_ptr<detail::Shared> shared,
                                mg_crypto::FrameOpener opener) {
    beast::flat_buffer buffer;
    mg_crypto::Bytes plain;
    try {
        for (;;) {
            // async_read appends, so the last message has to go first.
            buffer.clear();
            bool text = false;
            if (!co_await transport->read(buffer, text)) break;
            // Sealed frames are binary. A text message is skipped without moving the opener's
            // counter.
            if (text) continue;
            auto data = buffer.cdata();
            // open() appends to `plain`; without this, dispatch() would see the previous frame's
            // kind byte again.
            plain.clear();
            opener.open({static_cast<const std::uint8_t*>(data.data()), data.size()}, plain);
            shared->dispatch(plain);
        }
    } catch (const std::exception&) {
        // A socket error or a frame that does not open: the connection is over either way.
    }
    // A close frame and an exception both lead here, so waiting requests and subscribers are
    // released in either case.
    shared->finish();
    transport->shut();
}

// The one place that seals, so the sealer's counter follows the order in which frames go out, as
// the peer's opener expects.
asio::awaitable<void> write_loop(std::shared_ptr<Transport> transport,
                                 channels::Receiver<std::vector<std::uint8_t>> outbound, mg_crypto::FrameSealer sealer) {
    std::deque<std::vector<std::uint8_t>> batch;
    mg_crypto::Bytes sealed;
    try {
        while (co_await outbound.receive_all(batch)) {
            for (auto& plain : batch) {
                // seal() appends, so the buffer is emptied for each frame but keeps its memory.
                sealed.clear();
                sealer.seal(plain, sealed);
                co_await transport->write(asio::buffer(sealed), false);
            }
            batch.clear();
        }
    } catch (const std::exception&) {
    }
    // Every handle is gone or a send failed: nothing more can be sent, so let the socket go.
    outbound.close();
    // This also fails the read pending in read_loop, which then runs finish().
    transport->shut();
}

// Past half of this without a message from the host the connection pings it; past all of it the
// connection is given up.
constexpr std::chrono::seconds idle_limit{60};

// Called before the WebSocket handshake, so that the handshake timeout applies to it too.
template <class WsStream>
void configure(WsStream& ws) {
    // The suggested client settings have no idle timeout and send no pings, so both are set here.
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
    timeouts.idle_timeout = idle_limit;
    timeouts.keep_alive_pings = true;
    ws.set_option(timeouts);
    // 64 MiB, or 67108864 bytes. A larger message fails the read and so ends the connection.
    ws.read_message_max(64ull << 20);
    // Each write goes out as one WebSocket frame.
    ws.auto_fragment(false);
}

} // namespace

Connection::Connection(mg_proto::messages::HostHello hello, std::shared_ptr<detail::Shared> shared,
                       channels::Sender<std::vector<std::uint8_t>> outbound)
    : hello_(std::move(hello)), shared_(std::move(shared)), outbound_(std::move(outbound)) {}

// Releases this connection's sender. Once no sender is left and the queue is drained, write_loop
// shuts the transport, which ends read_loop as well.
Connection::~Connection() = default;

// `identity` is held by reference across suspensions and must outlive the whole call; the other
// arguments are copies. Throws std::invalid_argument for a bad URL, system_error for network
// failures, Rejected when the host refuses, and std::runtime_error for other handshake failures.
asio::awaitable<std::shared_ptr<Connection>> Connection::connect(std::string url_text, const mg_crypto::KeyPair& identity,
                                                                 std::string client_name,
                                                                 std::optional<std::string> pairing_token) {
    auto url = parse_ws_url(url_text);
    auto ex = co_await asio::this_coro::executor;
    // The stream and both loops share this strand, so a read and a write never touch the stream at
    // the same moment, even on a multi-threaded executor.
    Strand strand = asio::make_strand(ex);

    tcp::resolver resolver(strand);
    auto endpoints = co_await resolver.async_resolve(url.host, url.port, use_awaitable);
    // Puts back the brackets that parsing removed: "::1" and "9" give "[::1]:9", while "host" and
    // "80" give "host:80".
    const std::string host_header =
        (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) + ":" + url.port;

    std::shared_ptr<Transport> transport;
    if (url.secure) {
        auto t = std::make_shared<WsTransport<beast::ssl_stream<beast::tcp_stream>>>(strand, tls_context());
        auto& tls = t->ws.next_layer();
        co_await beast::get_lowest_layer(t->ws).async_connect(endpoints, use_awaitable);
        // The server name travels in the first TLS message, so it must be set before the
        // handshake. Zero means failure.
        if (!SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str()))
            throw boost::system::system_error(
                boost::system::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
        // The context checks the certificate chain; this also checks that the certificate was
        // issued for this host.
        tls.set_verify_callback(asio::ssl::host_name_verification(url.host));
        co_await tls.async_handshake(asio::ssl::stream_base::client, use_awaitable);
        configure(t->ws);
        co_await t->ws.async_handshake(host_header, url.target, use_awaitable);
        transport = t;
    } else {
        auto t = std::make_shared<WsTransport<beast::tcp_stream>>(strand);
        co_await beast::get_lowest_layer(t->ws).async_connect(endpoints, use_awaitable);
        configure(t->ws);
        co_await t->ws.async_handshake(host_header, url.target, use_awaitable);
        transport = t;
    }

    auto start = mg_proto::handshake::start_client(identity, client_name, pairing_token);
    // Hellos are text messages, sealed frames are binary. The answer is held to the same rule
    // below.
    co_await transport->write(asio::buffer(start.hello_text), true);

    beast::flat_buffer buffer;
    bool text = false;
    bool got = false;
    try {
        got = co_await transport->read(buffer, text);
    } catch (const boost::system::system_error& e) {
        throw std::runtime_error("expected HostHello, got error " + std::string(e.what()));
    }
    if (!got || !text) {
        transport->shut();
        throw std::runtime_error("expected HostHello, got " + describe_first(got, text, buffer));
    }

    // Filled inside the try block and used after it, hence optional.
    std::optional<mg_proto::handshake::ClientResult> result;
    try {
        // Checks the host's answer against what was sent in `start` and yields the sealer and
        // opener for this connection.
        result.emplace(mg_proto::handshake::finish_client(identity, start, beast::buffers_to_string(buffer.data())));
    } catch (const mg_proto::handshake::Rejected& r) {
        transport->shut();
        throw Rejected(r.reason());
    } catch (const mg_proto::handshake::HandshakeError& e) {
        transport->shut();
        throw std::runtime_error(e.what());
    }

    auto shared = std::make_shared<detail::Shared>(ex);
    auto [sender, receiver] = channels::make_queue<std::vector<std::uint8_t>>(ex);
    // Each loop owns its half of the channel. The halves are moved, since a copied sealer would
    // reuse nonces.
    asio::co_spawn(strand, write_loop(transport, std::move(receiver), std::move(result->channel.sealer)), asio::detached);
    // Reading may start before the caller has the Connection. A broadcast without subscribers
    // drops what it is sent, so an event that early is not kept.
    asio::co_spawn(strand, read_loop(transport, shared, std::move(result->channel.opener)), asio::detached);
    co_return std::shared_ptr<Connection>(new Connection(std::move(result->hello), std::move(shared), std::move(sender)));
}

// The first byte must be the frame kind. True means queued, not sent; false means the writer has
// ended.
bool Connection::send_frame(std::vector<std::uint8_t> plaintext) { return outbound_.send(std::move(plaintext)); }

asio::awaitable<mg_proto::json::Value> Connection::request_value(const mg_proto::messages::Request& request,
                                                                 std::chrono::milliseconds limit) {
    // Concurrent requests each draw their own id, by which the reply is matched.
    const std::uint64_t id = next_id_.fetch_add(1);
    // Room for one outcome, so a reply that comes before the receive below has started is kept.
    auto slot = std::make_shared<Slot>(co_await asio::this_coro::executor, 1);
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed) throw ConnectionClosed("connection closed");
        // Registered before the request is queued, or a quick reply would find no slot.
        shared_->pending[id] = slot;
    }

    std::string text;
    text.reserve(64);
    text.push_back(static_cast<char>(mg_proto::FrameKind::Message));
    mg_proto::messages::write_envelope(text, mg_proto::messages::RequestEnvelope{id, request});
    // The writer has ended, so no reply can come and the entry is taken back.
    if (!outbound_.send(std::vector<std::uint8_t>(text.begin(), text.end()))) {
        std::lock_guard lock(shared_->mutex);
        shared_->pending.erase(id);
        throw ConnectionClosed("channel closed");
    }

    // The timer completes the slot itself, so the one receive ends either way.
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    // Weak, so that the timer's handler does not keep the slot alive after the request has ended.
    std::weak_ptr<Slot> weak = slot;
    timer.async_wait([weak](boost::system::error_code e) {
        if (auto s = weak.lock(); s && !e) s->try_send(boost::system::error_code{}, TimedOutMark{});
    });
    auto [ec, outcome] = co_await slot->async_receive(asio::as_tuple(use_awaitable));
    timer.cancel();
    if (ec) throw ConnectionClosed("connection closed");
    if (std::holds_alternative<TimedOutMark>(outcome)) {
        std::lock_guard lock(shared_->mutex);
        // A reply that comes later finds no entry and is ignored. The message below counts whole
        // seconds: 2500 ms reads as 2.
        shared_->pending.erase(id);
        throw TimedOut("the host did not answer within " +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " seconds");
    }
    if (auto* message = std::get_if<std::string>(&outcome)) throw HostError(*message);
    co_return std::move(std::get<mg_proto::json::Value>(outcome));
}

channels::Subscription<Event> Connection::events(asio::any_io_executor ex) { return shared_->events.subscribe(std::move(ex)); }

channels::Subscription<TerminalFrame> Connection::terminal_frames(asio::any_io_executor ex) {
    return shared_->terminals.subscribe(std::move(ex));
}

channels::Subscription<UploadFrame> Connection::upload_frames(asio::any_io_executor ex) {
    return shared_->uploads.subscribe(std::move(ex));
}

bool Connection::is_closed() const { return shared_->closed_flag.load(); }

asio::awaitable<void> Connection::closed() {
    // If the connection closes between this check and the wait, the receive on the closed channel
    // completes at once.
    if (is_closed()) co_return;
    co_await shared_->closed_signal.async_receive(asio::as_tuple(use_awaitable));
}

} // namespace mg_client
