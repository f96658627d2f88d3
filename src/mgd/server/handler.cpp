#include "mgd/server/handler.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "mg_crypto/channel.hpp"
#include "mg_crypto/error.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/handshake.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mg_proto/terminal.hpp"
#include "mg_proto/upload.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/pairing.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/server/backlog_room.hpp"
#include "mgd/server/error_text.hpp"
#include "mgd/server/log.hpp"
#include "mgd/server/request_pool.hpp"

namespace mgd::server {

namespace asio = boost::asio;
using asio::awaitable;
using mg_client::channels::Doorbell;
using mg_client::channels::Receiver;

namespace {

std::atomic<std::uint64_t> connection_counter{1};

[[noreturn]] void fail(std::string message) { throw std::runtime_error(std::move(message)); }

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// ---- request slots ----

// The requests of one connection. Those running are counted from their start until their reply is
// queued; each runs in a task of its own, so a request that waits long holds back none after it.
// Past the bound, a request is parked until one of them is answered and then takes its slot: a
// client that pipelines is slowed, never refused. The reader goes on reading (pings, terminal
// input) while the parked ones stay under their own bound, and waits past it.
//
// The tasks are counted too, from their start until their frame is gone, so that the handler can
// wait for the last one before what they use goes. The doorbell the handler waits on belongs to
// the handler and is let go here before it ends: whoever drops the last share of this object
// later drops nothing of the connection's runtime.
class RequestSlots {
public:
    RequestSlots(RequestPool& pool, asio::any_io_executor strand) : pool(pool), strand(std::move(strand)) {}
    RequestPool& pool;
    const asio::any_io_executor strand; // of the pool: the connection's requests run on it

    void set_bell(std::shared_ptr<Doorbell> bell) {
        std::lock_guard lock(mutex_);
        bell_ = std::move(bell);
    }
    // Counts a request in: true when it may start now; false when it was parked (and moved from).
    bool enter(mg_proto::messages::RequestEnvelope& envelope, std::size_t bytes) {
        std::lock_guard lock(mutex_);
        if (running_ < max_running_requests && parked_.empty()) {
            ++running_;
            return true;
        }
        parked_bytes_ += bytes;
        parked_.push_back(Parked{std::move(envelope), bytes});
        return false;
    }
    // Whether the reader waits before it reads on: the parked requests fill their bound.
    bool full() const {
        std::lock_guard lock(mutex_);
        return parked_.size() >= max_parked_requests || parked_bytes_ >= max_parked_bytes;
    }
    // A request has its reply: the parked one that takes its slot, if any.
    std::optional<mg_proto::messages::RequestEnvelope> finished() {
        std::lock_guard lock(mutex_);
        if (parked_.empty()) {
            --running_;
            return std::nullopt;
        }
        auto next = std::move(parked_.front());
        parked_.pop_front();
        parked_bytes_ -= next.bytes;
        if (bell_) bell_->ring();
        return std::move(next.envelope);
    }
    // The connection is over: what is parked is never started.
    void drop_parked() {
        std::lock_guard lock(mutex_);
        parked_.clear();
        parked_bytes_ = 0;
    }
    // Wakes a reader that waits for room, to look again.
    void wake() {
        std::lock_guard lock(mutex_);
        if (bell_) bell_->ring();
    }

    void task_started() {
        std::lock_guard lock(mutex_);
        ++tasks_;
    }
    void task_ended() {
        std::lock_guard lock(mutex_);
        if (--tasks_ == 0 && bell_) bell_->ring();
    }
    // True, and the doorbell let go, once no task is left.
    bool all_ended() {
        std::lock_guard lock(mutex_);
        if (tasks_ != 0) return false;
        bell_.reset();
        return true;
    }

private:
    struct Parked {
        mg_proto::messages::RequestEnvelope envelope;
        std::size_t bytes = 0;
    };
    mutable std::mutex mutex_;
    std::size_t running_ = 0;
    std::deque<Parked> parked_;
    std::size_t parked_bytes_ = 0;
    std::size_t tasks_ = 0;
    std::shared_ptr<Doorbell> bell_;
};

// ---- hello ----

awaitable<std::string> read_hello(const Context& ctx, const std::shared_ptr<FrameSocket>& socket) {
    socket->set_message_limit(ctx.hello_limits.max_bytes);
    // Past the limit the socket is dropped, which ends the wait below.
    auto timer = std::make_shared<asio::steady_timer>(socket->executor(), ctx.hello_limits.timeout);
    timer->async_wait([socket](boost::system::error_code ec) {
        if (!ec) socket->drop();
    });
    struct Cancel {
        std::shared_ptr<asio::steady_timer> t;
        ~Cancel() { t->cancel(); }
    } cancel{timer};

    for (;;) {
        std::optional<WireFrame> frame;
        try {
            frame = co_await socket->receive();
        } catch (const boost::system::system_error&) {
            fail(std::string(mg_proto::handshake::expected_client_hello));
        }
        if (!frame) fail(std::string(mg_proto::handshake::expected_client_hello));
        if (std::holds_alternative<WireFrame::Control>(frame->value)) continue;
        if (auto* text = std::get_if<WireFrame::Text>(&frame->value)) co_return std::move(text->text);
        fail(std::string(mg_proto::handshake::expected_client_hello));
    }
}

// ---- writer ----

// The wait between the end of sending and the drop of the socket. Touched only on the socket's
// executor, by the writer and by the handler's clean-up.
struct Linger {
    explicit Linger(asio::any_io_executor ex) : timer(std::move(ex)) {}
    asio::steady_timer timer;
    bool ended = false; // the handler has cleaned up
};

// Everything queued before is written: end the sending side, give the client a moment to leave
// on its own (the reader then sees it go), and drop the socket when it does not.
awaitable<void> finish(std::shared_ptr<FrameSocket> socket, std::shared_ptr<Linger> linger) {
    socket->finish_sending();
    if (linger->ended) co_return;
    linger->timer.expires_after(close_linger);
    co_await linger->timer.async_wait(asio::as_tuple(asio::use_awaitable));
    if (!linger->ended) socket->drop();
}

// The sending side of a connection, touched only on the socket's strand. Whoever finds it idle
// (the writer task when its doorbell rings, or the reader with a reply it answered itself)
// writes everything waiting, in the order it was queued, so frames are sealed and written in
// one order and a reply answered on the strand leaves without waking another task. What waits
// goes out in as few writes as the socket allows: one wake-up and one write for a run of events.
struct Writer {
    Writer(std::shared_ptr<FrameSocket> s, std::shared_ptr<Receiver<Outbound>> o, mg_crypto::FrameSealer f,
           std::shared_ptr<Linger> l, std::shared_ptr<Backlog> b)
        : socket(std::move(s)), outbound(std::move(o)), sealer(std::move(f)), linger(std::move(l)), backlog(std::move(b)) {}
    std::shared_ptr<FrameSocket> socket;
    std::shared_ptr<Receiver<Outbound>> outbound;
    mg_crypto::FrameSealer sealer;
    std::shared_ptr<Linger> linger;
    std::shared_ptr<Backlog> backlog;
    bool busy = false; // someone is writing
    bool over = false; // nothing more is written: the connection finishes, or a send failed
    std::deque<Outbound> batch;
    std::vector<std::uint8_t> plain, sealed;
    // Framed messages gathered for one write, and what each of them held.
    std::vector<std::uint8_t> gathered;
    struct Carried {
        std::uint64_t bytes = 0;
    };
    std::vector<Carried> carried;

    void end() {
        over = true;
        batch.clear();
        outbound->close();
    }
};

// Messages up to this size are gathered, and a write goes out once this much is gathered; a
// larger message is written from its own buffer.
constexpr std::size_t gather_bytes = 256 * 1024;
// Terminal input past this gives its memory back once it went in.
constexpr std::size_t large_terminal_input = 1u << 20;
// What a connection's frame buffers keep between frames; a larger frame's goes once it is done,
// or one message of megabytes would stay for the connection's life.
constexpr std::size_t kept_frame_buffer = 1u << 20;

void let_go_if_large(std::vector<std::uint8_t>& buffer) {
    if (buffer.capacity() > kept_frame_buffer) std::vector<std::uint8_t>().swap(buffer);
}
// What sealing adds to a frame: the tag.
constexpr std::size_t seal_overhead = 16;

// Puts the frame of `kind` with `body` into w.plain.
void frame(Writer& w, std::uint8_t kind, std::span<const std::uint8_t> body) {
    w.plain.clear();
    w.plain.reserve(body.size() + 1);
    w.plain.push_back(kind);
    w.plain.insert(w.plain.end(), body.begin(), body.end());
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An item is on the wire: its bytes leave the backlog.
void sent(Writer& w, Writer::Carried item) { backlog_taken(*w.backlog, static_cast<std::int64_t>(item.bytes)); }

// Writes what is gathered.
awaitable<void> write_gathered(Writer& w) {
    if (w.gathered.empty()) co_return;
    co_await w.socket->send_framed(w.gathered);
    w.gathered.clear();
    for (auto& item : w.carried) sent(w, item);
    w.carried.clear();
}

// Seals w.plain and gathers it, or writes it at once when it cannot be gathered.
awaitable<void> write_plain(Writer& w, Writer::Carried item) {
    const std::size_t size = w.plain.size() + seal_overhead;
    if (size <= gather_bytes) {
        if (w.gathered.size() + size > gather_bytes) co_await write_gathered(w);
        if (w.socket->binary_header(size, w.gathered)) {
            const auto before = w.gathered.size();
            w.sealer.seal(w.plain, w.gathered);
            // The header promised `size` bytes; anything else would garble every frame after it.
            if (w.gathered.size() - before != size) throw std::logic_error("a sealed frame is not the size framed");
            w.carried.push_back(item);
            co_return;
        }
    }
    co_await write_gathered(w);
    w.sealed.clear();
    w.sealer.seal(w.plain, w.sealed);
    co_await w.socket->send_binary(w.sealed);
    sent(w, item);
    let_go_if_large(w.plain);
    let_go_if_large(w.sealed);
}

// Writes (or gathers) one item; false when it ends the writing.
awaitable<bool> write_item(Writer& w, Outbound& item) {
    if (std::holds_alternative<Outbound::Ping>(item.value)) {
        co_await write_gathered(w);
        WireFrame ping{WireFrame::Control{}};
        co_await w.socket->send(std::move(ping));
        co_return true;
    }
    if (std::holds_alternative<Outbound::Finish>(item.value)) {
        co_await write_gathered(w);
        // The wait for the client to leave runs apart, so that whoever writes here goes on.
        asio::co_spawn(w.socket->executor(), finish(w.socket, w.linger), asio::detached);
        co_return false;
    }
    Writer::Carried carried{queued_size(item)};
    if (auto* m = std::get_if<Outbound::Message>(&item.value)) {
        frame(w, static_cast<std::uint8_t>(mg_proto::FrameKind::Message), text_bytes(m->text));
    } else if (auto* e = std::get_if<Outbound::EventMessage>(&item.value)) {
        frame(w, static_cast<std::uint8_t>(mg_proto::FrameKind::Message), text_bytes(e->event->message));
    } else {
        auto& f = std::get<Outbound::Frame>(item.value);
        frame(w, f.kind, f.body);
    }
    co_await write_plain(w, carried);
    co_return true;
}

// Writes what waits until nothing does, with `busy` set by the caller; `last` goes after what
// waits at the first look. It ends on a look that finds the queue empty, with no wait after it:
// whatever is queued later rings the doorbell, and the writer task finds the writer idle.
awaitable<void> flush(Writer& w, std::optional<Outbound> last = std::nullopt) {
    try {
        while (!w.over) {
            if (!w.outbound->drain(w.batch)) {
                w.end(); // every sender is gone
                break;
            }
            if (last) w.batch.push_back(*std::exchange(last, std::nullopt));
            if (w.batch.empty()) break;
            for (auto& item : w.batch) {
                if (!co_await write_item(w, item)) {
                    w.end();
                    break;
                }
            }
            w.batch.clear();
            if (!w.over) co_await write_gathered(w);
        }
    } catch (const std::exception&) {
        // A failed send ends the writing only; the reader goes on until the peer's side ends.
        w.end();
    }
}

// A reply answered on the strand: written here, after everything queued before it, when nobody
// else is writing; handed to the writer otherwise.
awaitable<void> reply_here(Writer& w, ClientConnection& conn, std::string text) {
    if (w.busy || w.over) {
        conn.respond(std::move(text));
        co_return;
    }
    if (!conn.respond_in_place(text)) co_return;
    w.busy = true;
    std::optional<Outbound> reply;
    if (!text.empty()) {
        // Counted as a queued reply is, since it is written as one.
        w.backlog->bytes.fetch_add(static_cast<std::int64_t>(text.size()));
        reply = Outbound{Outbound::Message{std::move(text), true}};
    }
    // The events its request caused, and whatever else came first, then the reply.
    co_await flush(w, std::move(reply));
    conn.replied();
    w.busy = false;
}

awaitable<void> write_loop(std::shared_ptr<Writer> w, std::shared_ptr<Doorbell> bell) {
    bool open = true;
    while (open && !w->over) {
        if (!w->busy) {
            w->busy = true;
            co_await flush(*w);
            w->busy = false;
        }
        if (w->over) break;
        open = co_await bell->wait();
    }
    w->outbound->close();
}

// The writer and its task, on the socket's strand.
std::shared_ptr<Writer> start_writer(const std::shared_ptr<FrameSocket>& socket, std::shared_ptr<Doorbell> bell,
                                     std::shared_ptr<Receiver<Outbound>> outbound, mg_crypto::FrameSealer sealer,
                                     std::shared_ptr<Linger> linger, std::shared_ptr<Backlog> backlog) {
    auto writer = std::make_shared<Writer>(socket, std::move(outbound), std::move(sealer), std::move(linger),
                                           std::move(backlog));
    asio::co_spawn(socket->executor(), write_loop(writer, std::move(bell)), asio::detached);
    return writer;
}

awaitable<void> ping_loop(OutboundSender outbound, std::shared_ptr<asio::steady_timer> timer) {
    for (;;) {
        if (!outbound.send(Outbound{Outbound::Ping{}})) co_return;
        timer->expires_after(ping_interval);
        auto [ec] = co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
        if (ec) co_return;
    }
}

// ---- event forwarder ----

// Moves every waiting event to the outbound queue. False when the forwarder must stop: the
// broadcast closed, or the subscriber lagged (the connection is then closed, so that the client
// reconnects and reloads instead of silently missing changes).
bool forward_emitted(const Context& ctx, ClientConnection& conn, core::events::Subscription& events) {
    for (;;) {
        auto r = events.try_next();
        if (auto* ev = std::get_if<core::events::EventPtr>(&r)) {
            if (!conn.friend_handle) {
                conn.send(Outbound{Outbound::EventMessage{std::move(*ev)}});
            } else if (auto text = ctx.hooks.event_for(*ctx.app, *conn.friend_handle, **ev)) {
                conn.send(Outbound{Outbound::Message{std::move(*text)}});
            }
            continue;
        }
        if (auto* lag = std::get_if<core::events::Lagged>(&r)) {
            lagged(lag->skipped);
            conn.close("client lagged on events");
            return false;
        }
        return std::holds_alternative<core::events::Empty>(r);
    }
}

// What the forwarder task and a finishing request share: whoever holds the mutex moves events
// and replies to the writer. A request that finds it free sends its own reply at once, which
// saves the forwarder's wake-up on the common path; a busy forwarder gets the reply queued.
struct Forwarder {
    Forwarder(std::shared_ptr<const Context> c, core::events::Subscription e, Receiver<Reply> r)
        : ctx(std::move(c)), events(std::move(e)), replies(std::move(r)) {}
    std::shared_ptr<const Context> ctx;
    std::mutex mutex;
    core::events::Subscription events;
    Receiver<Reply> replies;
    std::deque<Reply> batch;
    bool done = false; // forwarding is over: later replies are dropped, as a closed queue drops them
};

// One pass under the mutex: emitted events, then each queued reply after the events emitted
// before it. False once forwarding must stop; `open` turns false when the reply senders are gone.
bool forward_pass(Forwarder& f, ClientConnection& conn, bool& open) {
    if (!forward_emitted(*f.ctx, conn, f.events)) return false;
    f.batch.clear();
    open = f.replies.drain(f.batch);
    for (auto& reply : f.batch) {
        // Events already emitted go first: a reply never overtakes the events its request caused.
        if (!forward_emitted(*f.ctx, conn, f.events)) return false;
        if (reply.last) {
            conn.send(Outbound{Outbound::Finish{}});
            return false;
        }
        conn.send(Outbound{Outbound::Message{std::move(reply.text), true}});
    }
    f.batch.clear();
    return true;
}

void stop_forwarding(Forwarder& f) {
    f.done = true;
    f.batch.clear();
    f.replies.close();
}

bool send_reply_directly(Forwarder& f, ClientConnection& conn, std::string& text, bool keep) {
    std::unique_lock lock(f.mutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    bool open = true;
    if (f.done || !forward_pass(f, conn, open)) {
        if (!f.done) stop_forwarding(f);
        text.clear(); // dropped, as a closed queue drops it
        return true;
    }
    if (!keep) conn.send(Outbound{Outbound::Message{std::move(text), true}});
    return true;
}

awaitable<void> forward_loop(std::shared_ptr<Forwarder> f, ConnectionPtr conn, std::shared_ptr<Doorbell> bell) {
    for (;;) {
        bool open = true;
        {
            std::lock_guard lock(f->mutex);
            if (f->done) co_return;
            if (!forward_pass(*f, *conn, open)) break;
        }
        if (!open) break;
        if (!co_await bell->wait()) break;
    }
    std::lock_guard lock(f->mutex);
    stop_forwarding(*f);
}

// ---- requests ----

// The reply to one request as host message text.
awaitable<std::string> answer(std::shared_ptr<const Context> ctx, ConnectionPtr conn,
                              mg_proto::messages::RequestEnvelope envelope) {
    const auto method = envelope.request.method();
    const auto id = envelope.id;
    log()->debug("received method={} id={}", method, id);
    const auto start = std::chrono::steady_clock::now();
    std::string reply;
    bool ok = false;
    try {
        auto app = ctx->app;
        auto self = conn;
        auto awaitable_result = ctx->hooks.dispatch(std::move(app), std::move(self), std::move(envelope.request));
        auto result = co_await std::move(awaitable_result);
        reply = response_text(id, std::move(result));
        ok = true;
    } catch (...) {
        reply = error_text(id, current_error_chain());
    }
    // Sealed, it would pass what a client reads in one message, and the client would drop the
    // connection: the request fails instead.
    if (reply.size() > max_reply_bytes) {
        reply = error_text(id, "the reply to " + std::string(method) + " would be " + std::to_string(reply.size()) +
                                   " bytes, more than the " + std::to_string(max_message_bytes >> 20) +
                                   " MiB a message may hold");
        ok = false;
    }
    auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    log()->debug("request method={} elapsed={:.3f}ms ok={}", method, elapsed.count(), ok);
    co_return reply;
}

awaitable<void> request_task(std::shared_ptr<const Context> ctx, ConnectionPtr conn, std::shared_ptr<RequestSlots> slots,
                             mg_proto::messages::RequestEnvelope envelope);

// Starts the request in a task of its own on the connection's strand. A pool that refuses (the
// daemon is stopping) gets the request, and the parked ones behind it, answered at once.
void start_request(const std::shared_ptr<const Context>& ctx, const ConnectionPtr& conn,
                   const std::shared_ptr<RequestSlots>& slots, mg_proto::messages::RequestEnvelope envelope) {
    for (;;) {
        const auto id = envelope.id;
        slots->task_started();
        if (slots->pool.spawn(slots->strand, request_task(ctx, conn, slots, std::move(envelope)),
                              [slots] { slots->task_ended(); }))
            return;
        slots->task_ended();
        auto next = slots->finished();
        conn->respond(error_text(id, "the host is stopping"));
        if (!next) return;
        envelope = std::move(*next);
    }
}

awaitable<void> request_task(std::shared_ptr<const Context> ctx, ConnectionPtr conn, std::shared_ptr<RequestSlots> slots,
                             mg_proto::messages::RequestEnvelope envelope) {
    auto reply = co_await answer(ctx, conn, std::move(envelope));
    auto next = slots->finished();
    conn->respond(std::move(reply));
    if (!next) co_return;
    // Spawned from here, the next request would start inside this frame (the strand runs it at
    // once), and a run of parked requests that never wait would nest ever deeper until the stack
    // overflows: it starts from the strand's queue instead, once this frame has returned to it.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    if (!conn->ended()) start_request(ctx, conn, slots, std::move(*next));
}

// ---- reader ----

awaitable<void> read_loop(std::shared_ptr<const Context> ctx, const std::shared_ptr<FrameSocket>& socket,
                          const ConnectionPtr& conn, mg_crypto::FrameOpener& opener,
                          const std::shared_ptr<RequestSlots>& slots, Doorbell& room, Writer& writer) {
    auto& app = *ctx->app;
    std::vector<std::uint8_t> plain;
    bool proven = false;
    for (;;) {
        let_go_if_large(plain);
        auto frame = co_await socket->receive();
        if (!frame || std::holds_alternative<WireFrame::Close>(frame->value)) co_return;
        auto* binary = std::get_if<WireFrame::Binary>(&frame->value);
        if (!binary) continue; // text, ping and pong

        plain.clear();
        try {
            opener.open(binary->bytes, plain);
        } catch (const mg_crypto::CryptoError& e) {
            fail(e.what());
        }
        if (!std::exchange(proven, true) && !conn->friend_handle) {
            // The first frame that opens proves the client holds its device's secret key.
            try {
                app::pairing::mark_seen(app, conn->key);
            } catch (const std::exception& e) {
                log()->warn("could not mark device seen error={}", e.what());
            }
        }
        if (plain.empty()) fail("empty frame");
        auto kind = mg_proto::frame_kind_of(plain[0]);
        if (!kind) fail("unknown frame kind " + std::to_string(plain[0]));
        std::span<const std::uint8_t> body(plain.data() + 1, plain.size() - 1);

        if (*kind == mg_proto::FrameKind::Message) {
            mg_proto::messages::RequestEnvelope envelope;
            try {
                envelope = mg_proto::messages::read_envelope(as_text(body));
            } catch (const mg_proto::messages::EnvelopeError& e) {
                fail(e.log_text());
            }
            // A connection that is closing serves nothing more.
            if (!conn->begin_request()) continue;
            // A kind answered at once needs no task of its own: it runs here, one at a time, and
            // the next frame is read once its reply is on its way.
            if (ctx->hooks.answers_at_once(*conn, envelope.request.kind())) {
                auto reply = co_await answer(ctx, conn, std::move(envelope));
                co_await reply_here(writer, *conn, std::move(reply));
                continue;
            }
            if (slots->enter(envelope, body.size())) {
                start_request(ctx, conn, slots, std::move(envelope));
                continue;
            }
            // Parked: read on while there is room for more, so that pings and terminal input
            // are still served.
            while (slots->full() && !conn->close_reason()) co_await room.wait();
            continue;
        }
        if (conn->friend_handle) fail("friends' hosts may only send requests");

        if (*kind == mg_proto::FrameKind::Terminal) {
            auto t = mg_proto::terminal::decode(body);
            if (!t) continue;
            if (t->op == mg_proto::TerminalOp::Input) {
                if (auto refused = ctx->hooks.terminal_input(app, t->terminal_id, conn->id, t->payload)) {
                    Outbound::Frame reply{static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal), {}};
                    mg_proto::terminal::encode(mg_proto::TerminalOp::Refused, t->terminal_id,
                                               mg_crypto::text_bytes(*refused), reply.body);
                    conn->send(Outbound{std::move(reply)});
                }
                // A paste's buffers, here and on the way in, are freed by the next frame.
                if (body.size() >= large_terminal_input) request_pool(app).freed_large();
            }
            else if (t->op == mg_proto::TerminalOp::Reply)
                ctx->hooks.terminal_reply(app, t->terminal_id, conn->id, t->payload);
            continue;
        }

        auto u = mg_proto::upload::decode(body);
        if (!u || u->op != mg_proto::UploadOp::Data) continue;
        std::string attachment_id(u->attachment_id);
        const auto offset = u->offset;
        std::vector<std::uint8_t> data(u->payload.begin(), u->payload.end());
        std::optional<std::uint64_t> stored;
        std::string failure;
        try {
            auto app_ref = ctx->app;
            auto writing = ctx->hooks.write_upload(std::move(app_ref), attachment_id, offset, std::move(data));
            stored = co_await std::move(writing);
        } catch (...) {
            failure = current_error_chain();
        }
        Outbound::Frame reply{static_cast<std::uint8_t>(mg_proto::FrameKind::Upload), {}};
        if (stored)
            mg_proto::upload::encode(mg_proto::UploadOp::Ack, attachment_id, *stored, {}, reply.body);
        else
            mg_proto::upload::encode(mg_proto::UploadOp::Failed, attachment_id, offset, mg_crypto::text_bytes(failure),
                                     reply.body);
        conn->send(Outbound{std::move(reply)});
    }
}

} // namespace

std::uint64_t next_connection_id() { return connection_counter.fetch_add(1); }

void lagged(std::uint64_t skipped) { log()->warn("client lagged on events skipped={}", skipped); }

Hooks with_defaults(Hooks hooks) {
    if (!hooks.dispatch)
        hooks.dispatch = [](AppPtr, ConnectionPtr, mg_proto::messages::Request request) -> awaitable<mg_proto::json::Value> {
            throw std::runtime_error(std::string(request.method()) + " is not available on this host yet");
            co_return mg_proto::json::Value{};
        };
    if (!hooks.answers_at_once)
        hooks.answers_at_once = [](const ClientConnection&, mg_proto::messages::RequestKind) { return false; };
    if (!hooks.friend_for_key)
        hooks.friend_for_key = [](app::App&, const std::string&) -> std::optional<std::string> { return std::nullopt; };
    if (!hooks.event_for)
        hooks.event_for = [](app::App&, const std::string&, const core::events::Posted&) -> std::optional<std::string> {
            return std::nullopt;
        };
    auto no_terminal = [](app::App&, std::uint32_t terminal_id, std::uint64_t, std::span<const std::uint8_t>) {
        throw std::runtime_error("no terminal " + std::to_string(terminal_id));
    };
    if (!hooks.terminal_input)
        hooks.terminal_input = [no_terminal](app::App& app, std::uint32_t terminal_id, std::uint64_t connection,
                                             std::span<const std::uint8_t> bytes) -> std::optional<std::string> {
            no_terminal(app, terminal_id, connection, bytes);
            return std::nullopt;
        };
    if (!hooks.terminal_reply) hooks.terminal_reply = no_terminal;
    if (!hooks.write_upload)
        hooks.write_upload = [](AppPtr, std::string id, std::uint64_t, std::vector<std::uint8_t>) -> awaitable<std::uint64_t> {
            throw std::runtime_error("no upload " + id);
            co_return 0;
        };
    if (!hooks.connection_admitted) hooks.connection_admitted = [](app::App&, const ConnectionPtr&) {};
    if (!hooks.connection_ended) hooks.connection_ended = [](app::App&, std::uint64_t) {};
    return hooks;
}

awaitable<void> handle(std::shared_ptr<const Context> ctx, std::shared_ptr<FrameSocket> socket) {
    auto& app = *ctx->app;
    const std::string hello_text = co_await read_hello(*ctx, socket);

    mg_proto::handshake::ClientIntake intake;
    try {
        intake = mg_proto::handshake::read_client_hello(hello_text);
    } catch (const mg_proto::handshake::HandshakeError& e) {
        fail(e.what());
    }
    const std::string& name = intake.hello.clientName;

    // Order matters: keys first (above), the protocol before any store access, pairing before
    // the friend lookup.
    std::optional<std::string> refusal = intake.refusal;
    std::optional<std::string> friend_handle;
    if (!refusal && !app::pairing::authorize(app, intake.client_static, name, intake.hello.pairingToken)) {
        friend_handle = ctx->hooks.friend_for_key(app, intake.hello.clientStatic);
        if (!friend_handle) refusal = std::string(mg_proto::messages::reason_unpaired);
    }
    if (refusal) {
        try {
            WireFrame frame{WireFrame::Text{mg_proto::handshake::rejection_text(*refusal)}};
            co_await socket->send(std::move(frame));
            // The close message tells the client the refusal is final, not a lost connection.
            WireFrame close{WireFrame::Close{}};
            co_await socket->send(std::move(close));
        } catch (const boost::system::system_error&) {
        }
        fail("rejected " + name + ": " + *refusal);
    }

    std::optional<mg_proto::handshake::HostAdmission> admission;
    try {
        admission.emplace(mg_proto::handshake::admit(app.identity.keys, app.identity.host_name, intake));
    } catch (const mg_proto::handshake::HandshakeError& e) {
        fail(e.what());
    }
    // Subscribed before the HostHello goes out: an event broadcast while it is on its way still
    // reaches this client, which may load its state as soon as it has the hello.
    auto forwarder_bell = std::make_shared<Doorbell>(ctx->pool);
    auto subscription = app.events.subscribe(forwarder_bell);
    {
        WireFrame frame{WireFrame::Text{std::move(admission->hello_text)}};
        co_await socket->send(std::move(frame));
    }
    socket->admitted();
    log()->info("client connected client={}", name);
    socket->set_message_limit(max_message_bytes);

    auto writer_bell = std::make_shared<Doorbell>(socket->executor());
    auto [out_tx, out_rx] = mg_client::channels::make_queue<Outbound>(writer_bell);
    auto outbound = std::make_shared<Receiver<Outbound>>(std::move(out_rx));
    auto [reply_tx, reply_rx] = mg_client::channels::make_queue<Reply>(forwarder_bell);
    auto conn = std::make_shared<ClientConnection>(intake.hello.clientStatic, std::move(friend_handle), out_tx,
                                                   std::move(reply_tx), next_connection_id(), ctx->pool);
    conn->local = socket->local();

    // The connection's requests run on a strand of the App's request threads: a request that
    // holds its thread (on the store's lock, say) keeps back this client's other requests only.
    auto& requests = request_pool(app);
    auto slots = std::make_shared<RequestSlots>(requests, asio::make_strand(requests.executor()));
    auto room = std::make_shared<Doorbell>(socket->executor());
    slots->set_bell(room);
    {
        std::weak_ptr<FrameSocket> weak = socket;
        auto ex = socket->executor();
        // A reader waiting for room to park more requests looks at the close too.
        conn->set_closer([weak, ex, slots] {
            slots->wake();
            asio::post(ex, [weak] {
                if (auto s = weak.lock()) s->drop();
            });
        });
    }

    // Before the first request is read, so that whoever tracks connections can close this one.
    ctx->hooks.connection_admitted(app, conn);

    auto ping_timer = std::make_shared<asio::steady_timer>(socket->executor());
    auto linger = std::make_shared<Linger>(socket->executor());
    auto writer = start_writer(socket, writer_bell, outbound, std::move(admission->channel.sealer), linger,
                               conn->backlog());
    asio::co_spawn(socket->executor(), ping_loop(out_tx, ping_timer), asio::detached);
    auto forwarder = std::make_shared<Forwarder>(ctx, std::move(subscription), std::move(reply_rx));
    conn->set_direct_reply([forwarder](ClientConnection& c, std::string& text, bool keep) {
        return send_reply_directly(*forwarder, c, text, keep);
    });
    asio::co_spawn(ctx->pool, forward_loop(forwarder, conn, forwarder_bell), asio::detached);

    std::optional<std::string> failure;
    try {
        co_await read_loop(ctx, socket, conn, admission->channel.opener, slots, *room, *writer);
    } catch (...) {
        failure = current_error_chain();
    }

    slots->drop_parked();
    try {
        // A client that left shows no chat any more, whichever way it left.
        conn->mark_ended();
        // A terminal paused on a backlog that will not drain now goes.
        backlog_closed(*conn->backlog());
        app.sleeper.set_viewing(conn->id, {});
        ctx->hooks.connection_ended(app, conn->id);
    } catch (const std::exception& e) {
        log()->warn("connection clean-up failed error={}", e.what());
    }
    forwarder_bell->close();
    outbound->close();
    ping_timer->cancel();
    linger->ended = true;
    linger->timer.cancel();
    socket->drop();
    // The requests still running finish (their replies go nowhere) before the connection and
    // what it uses go: nothing of them outlives the runtime their owner stops after this. A
    // cancelled handler still waits.
    co_await asio::this_coro::throw_if_cancelled(false);
    while (!slots->all_ended()) co_await room->wait();
    auto reason = conn->close_reason();
    conn.reset();
    if (reason) fail(*reason);
    if (failure) fail(*failure);
}

} // namespace mgd::server
