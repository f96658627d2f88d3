/*
 * Carries messages to the relay and pairs each answer with the request that waits for it.
 * request() files a slot under a fresh id, queues the text and sleeps until reply(), its timer or
 * disconnected() ends the wait. registered_with() opens the span in which send(), request() and
 * proof() work, and disconnected() ends it. Sender, challenge and pending slots each have a mutex,
 * and no method holds two at once.
 */
#include "mgd/relay_client/client.hpp"

#include <stdexcept>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mg_crypto/base64.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/relay_client/log.hpp"

namespace mgd::relay_client {

namespace asio = boost::asio;
using asio::use_awaitable;

std::shared_ptr<Client> handle(app::App& app) { return std::dynamic_pointer_cast<Client>(app.relay_link()); }

Client::Client(std::string u, std::optional<std::string> p) : url(std::move(u)), public_url(std::move(p)) {}

void Client::send(const mg_proto::relay::HostToRelay& message) {
    OutboundSender sender;
    {
        std::lock_guard lock(sender_mutex_);
        sender = sender_;
    }
    if (sender && sender.send(mg_proto::json::to_text(message))) return;
    log()->warn("push dropped: not connected to the relay relay={}", url);
}

bool Client::registered() const {
    std::lock_guard lock(sender_mutex_);
    // The sender can be closed before disconnected() has replaced it, so both are tested.
    return static_cast<bool>(sender_) && !sender_.closed();
}

asio::awaitable<mg_proto::json::Value> Client::request(mg_proto::relay::RelayRequest request,
                                                       std::chrono::milliseconds limit) {
    OutboundSender sender;
    {
        std::lock_guard lock(sender_mutex_);
        sender = sender_;
    }
    if (!sender) throw std::runtime_error("not connected to the relay");
    const std::uint64_t id = next_id_.fetch_add(1);
    auto ex = co_await asio::this_coro::executor;
    // Room for one outcome, so an answer that arrives before the receive below has started is kept
    // rather than lost.
    auto slot = std::make_shared<Slot>(ex, 1);
    {
        std::lock_guard lock(pending_mutex_);
        // Filed before the text is sent, since reply() drops an answer whose id it does not find.
        pending_[id] = slot;
    }
    if (!sender.send(mg_proto::json::to_text(mg_proto::relay::HostToRelay{mg_proto::relay::RequestMessage{id, std::move(request)}}))) {
        std::lock_guard lock(pending_mutex_);
        pending_.erase(id);
        throw std::runtime_error("channel closed");
    }
    // The timer puts its own outcome into the slot, so one receive serves both ends of the wait.
    asio::steady_timer timer(ex, limit);
    // A weak reference, so the timer's handler does not prolong the slot's life.
    std::weak_ptr<Slot> weak = slot;
    timer.async_wait([weak](boost::system::error_code ec) {
        if (ec) return;
        if (auto s = weak.lock()) s->try_send(boost::system::error_code{}, Outcome{std::string{}, true});
    });
    auto [ec, outcome] = co_await slot->async_receive(asio::as_tuple(use_awaitable));
    timer.cancel();
    if (ec) throw std::runtime_error("the relay connection closed");
    // Tested before the string case: the timer's outcome also holds a string, which would
    // otherwise be thrown as the relay's error text.
    if (outcome.timed_out) throw std::runtime_error("the relay did not answer");
    if (auto* message = std::get_if<std::string>(&outcome.answer)) throw std::runtime_error(*message);
    co_return std::move(std::get<mg_proto::json::Value>(outcome.answer));
}

std::string Client::proof(const mg_crypto::KeyPair& keys) const {
    std::lock_guard lock(challenge_mutex_);
    if (!challenge_) throw std::runtime_error("not connected to the relay");
    auto p = keys.relay_proof(challenge_->relay_key, challenge_->nonce);
    if (!p) throw std::runtime_error("the relay key gives no shared secret");
    return mg_crypto::base64_encode(*p);
}

void Client::registered_with(OutboundSender sender, mg_crypto::Bytes32 relay_key, mg_crypto::Bytes nonce) {
    {
        std::lock_guard lock(challenge_mutex_);
        // The challenge goes in before the sender, so by the time registered() turns true, proof()
        // has what it needs.
        challenge_ = Challenge{relay_key, std::move(nonce)};
    }
    std::lock_guard lock(sender_mutex_);
    sender_ = std::move(sender);
}

void Client::reply(std::uint64_t id, Answer answer) {
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(pending_mutex_);
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // Taking the slot out lets one answer through per id; a repeated or unknown id has already
        // returned above.
        slot = std::move(it->second);
        pending_.erase(it);
    }
    slot->try_send(boost::system::error_code{}, Outcome{std::move(answer), false});
}

void Client::disconnected() {
    {
        std::lock_guard lock(sender_mutex_);
        sender_ = OutboundSender{};
    }
    {
        std::lock_guard lock(challenge_mutex_);
        challenge_.reset();
    }
    signed_in.store(false, std::memory_order_release);
    std::map<std::uint64_t, std::shared_ptr<Slot>> dropped;
    {
        std::lock_guard lock(pending_mutex_);
        dropped.swap(pending_);
    }
    // Closing wakes each waiting request(), which then throws "the relay connection closed". The
    // slots were swapped out first, so this runs without the lock.
    for (auto& [id, slot] : dropped) slot->close();
}

} // namespace mgd::relay_client
