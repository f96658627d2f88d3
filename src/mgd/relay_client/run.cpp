#include "mgd/relay_client/run.hpp"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mg_crypto/base64.hpp"
#include "mg_proto/relay/relay_to_host.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/relay_client/client.hpp"
#include "mgd/relay_client/dial.hpp"
#include "mgd/relay_client/log.hpp"
#include "mgd/server/error_text.hpp"
#include "mgd/server/pending_hellos.hpp"

namespace mgd::relay_client {

namespace asio = boost::asio;
namespace rel = mg_proto::relay;
using asio::awaitable;
using asio::use_awaitable;

namespace {

using ContextPtr = std::shared_ptr<const server::Context>;

// The id goes into the accept path: only characters that need no escaping there.
bool plain_id(const std::string& id) {
    return !id.empty() && id.size() <= 256 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == '~';
    });
}

// Runs on the pending connection's strand, where its socket lives and its drop is called. A
// connection dropped to keep within the caps closes its socket at once, dialling or in its hello,
// and ends without a line of its own: the flood is logged once, by the pending list.
awaitable<void> forwarded(ContextPtr ctx, std::shared_ptr<Client> client, std::string connection_id,
                          std::shared_ptr<server::PendingHellos> hellos, server::PendingPtr pending) {
    struct Unpend {
        std::shared_ptr<server::PendingHellos> hellos;
        server::PendingPtr pending;
        ~Unpend() { hellos->remove(*pending); }
    } unpend{hellos, pending};
    bool dropped = false;
    std::optional<std::string> failure;
    try {
        if (!plain_id(connection_id) || connection_id == "." || connection_id == "..")
            throw std::runtime_error("the relay sent an unusable connection id");
        // Dropped before it got its turn here.
        if (!hellos->listed(*pending)) dropped = true;
        if (dropped) co_return;
        std::shared_ptr<server::FrameSocket> socket;
        {
            auto abort = std::make_shared<DialAbort>();
            server::DropWhilePending while_dialling(pending, [&dropped, abort] {
                dropped = true;
                abort->abort();
            });
            socket = co_await dial(pending->strand, client->url, "accept/" + connection_id, abort);
        }
        if (dropped) co_return;
        server::DropWhilePending while_in_hello(pending, [&dropped, s = socket.get()] {
            dropped = true;
            s->drop();
        });
        socket->on_admitted([hellos, pending] { hellos->remove(*pending); });
        co_await asio::co_spawn(socket->executor(), server::handle(ctx, socket), use_awaitable);
    } catch (...) {
        failure = server::current_error_chain();
    }
    if (dropped)
        log()->debug("relayed connection dropped before its hello connection_id={}", connection_id);
    else if (failure)
        log()->info("relayed connection ended connection_id={} error={}", connection_id, *failure);
}

awaitable<void> write_loop(std::shared_ptr<server::FrameSocket> socket, mg_client::channels::Receiver<std::string> queue) {
    std::deque<std::string> batch;
    try {
        while (co_await queue.receive_all(batch)) {
            for (auto& text : batch) {
                server::WireFrame frame{server::WireFrame::Text{std::move(text)}};
                co_await socket->send(std::move(frame));
            }
            batch.clear();
        }
    } catch (const std::exception& e) {
        log()->debug("relay control socket send failed error={}", e.what());
    }
    queue.close();
    // The reader sees the end and the session ends with it.
    socket->drop();
}

// Runs on after a failure of the friends feature's own work: that is not the relay's fault.
template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log()->warn("{} failed error={}", what, e.what());
    }
}

void answer_challenge(app::App& app, Client& client, OutboundSender& queue, const rel::ChallengeMessage& c) {
    auto key = mg_crypto::base64_decode(c.relayKey);
    if (key.size() != 32) throw std::runtime_error("relay key is not 32 bytes");
    auto nonce = mg_crypto::base64_decode(c.nonce);
    mg_crypto::Bytes32 relay_key{};
    std::copy(key.begin(), key.end(), relay_key.begin());
    auto proof = app.identity.keys.relay_proof(relay_key, nonce);
    if (!proof) throw std::runtime_error("the relay key gives no shared secret");
    // Through the queue, ahead of everything sent once the handle knows the session.
    rel::HostToRelay answer{rel::ProofMessage{mg_crypto::base64_encode(app.identity.keys.public_key()),
                                              mg_crypto::base64_encode(*proof)}};
    if (!queue.send(mg_proto::json::to_text(answer))) throw std::runtime_error("channel closed");
    client.registered_with(queue, relay_key, std::move(nonce));
    log()->info("registered with relay relay={}", client.url);
    if (client.hooks.registered) guarded("friends sign-in", [&] { client.hooks.registered(); });
}

// Runs on the socket's strand, beside its write loop: Beast allows one read and one write at a
// time, started from one strand.
awaitable<void> control_session(ContextPtr ctx, std::shared_ptr<Client> client, std::shared_ptr<server::FrameSocket> socket,
                                std::shared_ptr<server::PendingHellos> hellos) {
    auto& app = *ctx->app;
    auto [queue, outbound] = mg_client::channels::make_queue<std::string>(socket->executor());
    asio::co_spawn(socket->executor(), write_loop(socket, std::move(outbound)), asio::detached);
    struct DropAtEnd {
        std::shared_ptr<server::FrameSocket> s;
        ~DropAtEnd() { s->drop(); }
    } drop_at_end{socket};

    for (;;) {
        auto frame = co_await socket->receive();
        if (!frame || std::holds_alternative<server::WireFrame::Close>(frame->value)) co_return;
        auto* text = std::get_if<server::WireFrame::Text>(&frame->value);
        if (!text) continue;
        auto message = rel::read_relay_to_host(text->text);
        if (auto* c = std::get_if<rel::ChallengeMessage>(&message)) {
            answer_challenge(app, *client, queue, *c);
        } else if (auto* in = std::get_if<rel::IncomingMessage>(&message)) {
            // Counted with the listening port's connections in their hello, as one source.
            auto strand = asio::make_strand(ctx->pool);
            auto pending = hellos->add(strand, std::string(server::relay_source), ctx->hello_limits);
            asio::co_spawn(strand, forwarded(ctx, client, std::move(in->connectionId), hellos, std::move(pending)),
                           asio::detached);
        } else if (auto* r = std::get_if<rel::ResponseMessage>(&message)) {
            client->reply(r->id, std::move(r->result));
        } else if (auto* e = std::get_if<rel::ErrorMessage>(&message)) {
            client->reply(e->id, std::move(e->message));
        } else if (auto* f = std::get_if<rel::FriendsMessage>(&message)) {
            if (client->hooks.friends) guarded("friends update", [&] { client->hooks.friends(f->state); });
        } else if (auto* d = std::get_if<rel::AccountDeletedMessage>(&message)) {
            if (client->hooks.account_deleted)
                guarded("friends account removal", [&] { client->hooks.account_deleted(d->handle); });
        }
    }
}

// One control session: ends normally when the relay closes the socket, throws otherwise.
awaitable<void> session(ContextPtr ctx, std::shared_ptr<Client> client, std::shared_ptr<server::PendingHellos> hellos) {
    auto socket = co_await dial(asio::make_strand(ctx->pool), client->url, "host/" + ctx->app->identity.host_id);
    co_await asio::co_spawn(socket->executor(), control_session(ctx, client, socket, std::move(hellos)), use_awaitable);
}

} // namespace

awaitable<void> run(server::AppPtr app, server::Hooks hooks, asio::any_io_executor pool,
                    std::shared_ptr<server::PendingHellos> hellos) {
    auto client = handle(*app);
    if (!client) co_return;
    if (!hellos) hellos = std::make_shared<server::PendingHellos>();
    auto ctx = std::make_shared<const server::Context>(server::Context{app, server::with_defaults(std::move(hooks)), pool, {}});
    asio::steady_timer pause(co_await asio::this_coro::executor);
    for (;;) {
        std::optional<std::string> failure;
        try {
            co_await session(ctx, client, hellos);
        } catch (...) {
            failure = server::current_error_chain();
        }
        if (failure)
            log()->warn("relay connection failed relay={} error={}", client->url, *failure);
        else
            log()->info("relay control socket closed relay={}", client->url);
        client->disconnected();
        if (client->hooks.disconnected) guarded("friends state", [&] { client->hooks.disconnected(); });
        pause.expires_after(redial_delay);
        co_await pause.async_wait(asio::as_tuple(use_awaitable));
    }
}

} // namespace mgd::relay_client
