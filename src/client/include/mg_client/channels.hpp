#pragma once
// Channels between coroutines on a multi-threaded io_context: a doorbell that wakes one waiter,
// an unbounded multi-producer queue, and a broadcast ring whose subscribers each keep their own
// position and learn how many items they lost when they fall behind.
//
// None of them holds a lock across a wait; a send never blocks.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace mg_client::channels {

// Wakes one waiting coroutine. Rings before the wait are remembered (one token), so a ring is
// never lost between checking for work and waiting for it.
class Doorbell {
public:
    explicit Doorbell(boost::asio::any_io_executor ex) : channel_(std::move(ex), 1) {}

    void ring() { channel_.try_send(boost::system::error_code{}); }
    // Ends every present and future wait.
    void close() { channel_.close(); }

    // Returns false once the doorbell is closed.
    boost::asio::awaitable<bool> wait() {
        auto [ec] = co_await channel_.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
        co_return !ec;
    }

private:
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> channel_;
};

// ---- unbounded queue: any number of senders, one receiver ----

namespace detail {
template <class T>
struct QueueState {
    explicit QueueState(std::shared_ptr<Doorbell> b) : bell(std::move(b)) {}
    std::mutex mutex;
    std::deque<T> items;
    bool receiver_gone = false;
    bool senders_gone = false;
    std::shared_ptr<Doorbell> bell;

    void senders_left() {
        {
            std::lock_guard lock(mutex);
            senders_gone = true;
            // Nobody waits on a closed receiver; ringing it could reach a frame being torn down.
            if (receiver_gone) return;
        }
        bell->ring();
    }
};

template <class T>
struct SenderToken {
    explicit SenderToken(std::shared_ptr<QueueState<T>> s) : state(std::move(s)) {}
    SenderToken(const SenderToken&) = delete;
    SenderToken& operator=(const SenderToken&) = delete;
    ~SenderToken() { state->senders_left(); }
    std::shared_ptr<QueueState<T>> state;
};
} // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> make_queue(std::shared_ptr<Doorbell> bell);

template <class T>
class Sender {
public:
    Sender() = default;

    // False when the receiver is gone; the item is dropped.
    bool send(T item) const { return try_send(item); }
    // As send, but `item` is moved from only when it was queued, so a caller can still use it.
    bool try_send(T& item) const {
        if (!token_) return false;
        auto& st = *token_->state;
        {
            std::lock_guard lock(st.mutex);
            if (st.receiver_gone) return false;
            st.items.push_back(std::move(item));
        }
        st.bell->ring();
        return true;
    }
    bool closed() const {
        if (!token_) return true;
        std::lock_guard lock(token_->state->mutex);
        return token_->state->receiver_gone;
    }
    explicit operator bool() const noexcept { return token_ != nullptr; }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_queue(std::shared_ptr<Doorbell>);
    explicit Sender(std::shared_ptr<detail::SenderToken<T>> token) : token_(std::move(token)) {}
    std::shared_ptr<detail::SenderToken<T>> token_; // copies share one token: the last one out closes
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // Whether an item waits to be taken.
    bool has_waiting() const {
        std::lock_guard lock(state_->mutex);
        return !state_->items.empty();
    }

    // Moves every waiting item into `out`; false when nothing waits and no sender is left (or the
    // receiver was closed).
    bool drain(std::deque<T>& out) {
        std::lock_guard lock(state_->mutex);
        if (state_->items.empty()) return !(state_->senders_gone || state_->receiver_gone);
        if (out.empty())
            out.swap(state_->items);
        else
            std::move(state_->items.begin(), state_->items.end(), std::back_inserter(out)), state_->items.clear();
        return true;
    }

    // Waits until at least one item is there and moves all of them into `out`; false when the
    // queue has ended (every sender gone or the receiver closed) and nothing is left.
    boost::asio::awaitable<bool> receive_all(std::deque<T>& out) {
        for (;;) {
            {
                std::lock_guard lock(state_->mutex);
                if (!state_->items.empty()) {
                    if (out.empty())
                        out.swap(state_->items);
                    else
                        std::move(state_->items.begin(), state_->items.end(), std::back_inserter(out)),
                            state_->items.clear();
                    co_return true;
                }
                if (state_->senders_gone || state_->receiver_gone) co_return false;
            }
            if (!co_await state_->bell->wait()) co_return false;
        }
    }

    boost::asio::awaitable<std::optional<T>> receive() {
        for (;;) {
            {
                std::lock_guard lock(state_->mutex);
                if (!state_->items.empty()) {
                    T item = std::move(state_->items.front());
                    state_->items.pop_front();
                    co_return std::optional<T>(std::move(item));
                }
                if (state_->senders_gone || state_->receiver_gone) co_return std::nullopt;
            }
            if (!co_await state_->bell->wait()) co_return std::nullopt;
        }
    }

    // Stops the queue as close() does but keeps what waits, for drain(): nothing a sender was
    // told it delivered is lost between the last look and the close.
    void close_keeping() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_gone = true;
        }
        state_->bell->close();
    }

    // Stops the queue: senders see it closed, waiting items are discarded, a wait in progress
    // returns.
    void close() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_gone = true;
            dropped.swap(state_->items);
        }
        state_->bell->close();
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_queue(std::shared_ptr<Doorbell>);
    explicit Receiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::QueueState<T>> state_;
};

// The receiver waits on `bell`, which it may share with other sources (closing the receiver
// closes the bell).
template <class T>
std::pair<Sender<T>, Receiver<T>> make_queue(std::shared_ptr<Doorbell> bell) {
    auto state = std::make_shared<detail::QueueState<T>>(std::move(bell));
    auto token = std::make_shared<detail::SenderToken<T>>(state);
    return {Sender<T>(std::move(token)), Receiver<T>(std::move(state))};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> make_queue(boost::asio::any_io_executor ex) {
    return make_queue<T>(std::make_shared<Doorbell>(std::move(ex)));
}

// ---- broadcast ----

template <class T>
class Broadcast;

// What one take from a subscription gives.
template <class T>
struct Received {
    enum class Status : std::uint8_t { Item, Lagged, Empty, Closed };
    Status status = Status::Empty;
    std::shared_ptr<const T> item; // Item
    std::uint64_t skipped = 0;     // Lagged: items lost; the next take gives the oldest one kept

    bool is_item() const noexcept { return status == Status::Item; }
};

namespace detail {
struct BroadcastWaiter {
    std::uint64_t position = 0; // guarded by the broadcast's mutex
    std::shared_ptr<Doorbell> bell;
};

template <class T>
struct BroadcastState {
    explicit BroadcastState(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}
    const std::size_t capacity;
    mutable std::mutex mutex;
    std::deque<std::shared_ptr<const T>> buffer; // buffer.front() has number `first`
    std::uint64_t first = 0;
    std::uint64_t next = 0;
    bool closed = false;
    std::vector<BroadcastWaiter*> waiters;

    // Items every subscriber has taken are dropped at once, so an idle channel holds none.
    void trim() {
        std::uint64_t keep_from = next;
        for (const BroadcastWaiter* w : waiters) keep_from = std::min(keep_from, w->position);
        if (next - first > capacity) keep_from = std::max(keep_from, next - capacity);
        while (first < keep_from && !buffer.empty()) {
            buffer.pop_front();
            ++first;
        }
    }
};
} // namespace detail

// One subscriber's position in a broadcast. Sees every item sent after it was made.
template <class T>
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
            waiter_ = std::move(other.waiter_);
        }
        return *this;
    }
    ~Subscription() { release(); }

    // Takes without waiting.
    Received<T> try_receive() {
        if (!state_ || !waiter_) return {Received<T>::Status::Closed, nullptr, 0};
        std::lock_guard lock(state_->mutex);
        auto& s = *state_;
        auto& pos = waiter_->position;
        if (pos < s.first) {
            auto skipped = s.first - pos;
            pos = s.first;
            return {Received<T>::Status::Lagged, nullptr, skipped};
        }
        if (pos < s.next) {
            auto item = s.buffer[static_cast<std::size_t>(pos - s.first)];
            ++pos;
            if (pos - 1 == s.first) s.trim();
            return {Received<T>::Status::Item, std::move(item), 0};
        }
        return {s.closed ? Received<T>::Status::Closed : Received<T>::Status::Empty, nullptr, 0};
    }

    // Waits for an item, a lag report or the end of the broadcast; never gives Empty. Gives
    // Closed as well when the doorbell is closed.
    boost::asio::awaitable<Received<T>> receive() {
        for (;;) {
            auto r = try_receive();
            if (r.status != Received<T>::Status::Empty) co_return r;
            if (!co_await waiter_->bell->wait()) co_return Received<T>{Received<T>::Status::Closed, nullptr, 0};
        }
    }

    // The doorbell that every send rings (shared when the subscription was made with one).
    const std::shared_ptr<Doorbell>& doorbell() const { return waiter_->bell; }

    explicit operator bool() const noexcept { return state_ != nullptr; }

private:
    friend class Broadcast<T>;
    Subscription(std::shared_ptr<detail::BroadcastState<T>> state, std::unique_ptr<detail::BroadcastWaiter> waiter)
        : state_(std::move(state)), waiter_(std::move(waiter)) {}

    void release() noexcept {
        if (!state_ || !waiter_) return;
        std::lock_guard lock(state_->mutex);
        auto& ws = state_->waiters;
        ws.erase(std::remove(ws.begin(), ws.end(), waiter_.get()), ws.end());
        state_->trim();
        waiter_.reset();
    }

    std::shared_ptr<detail::BroadcastState<T>> state_;
    std::unique_ptr<detail::BroadcastWaiter> waiter_;
};

// The sending side. Holds at most `capacity` items that some subscriber has not taken yet.
template <class T>
class Broadcast {
public:
    explicit Broadcast(std::size_t capacity) : state_(std::make_shared<detail::BroadcastState<T>>(capacity)) {}
    Broadcast(const Broadcast&) = delete;
    Broadcast& operator=(const Broadcast&) = delete;
    // Subscribers still waiting are not woken: a broadcast goes with the runtime that waits on it.
    ~Broadcast() {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }

    // `next` waits on a doorbell of its own, made on `ex`.
    Subscription<T> subscribe(boost::asio::any_io_executor ex) { return subscribe(std::make_shared<Doorbell>(std::move(ex))); }
    // Rings `bell` on every send: one doorbell can serve several sources that one task waits on.
    Subscription<T> subscribe(std::shared_ptr<Doorbell> bell) {
        auto waiter = std::make_unique<detail::BroadcastWaiter>();
        waiter->bell = std::move(bell);
        std::lock_guard lock(state_->mutex);
        waiter->position = state_->next;
        state_->waiters.push_back(waiter.get());
        return Subscription<T>(state_, std::move(waiter));
    }

    // Never blocks; without subscribers the item is dropped.
    void send(std::shared_ptr<const T> item) {
        std::lock_guard lock(state_->mutex);
        auto& s = *state_;
        if (s.closed || s.waiters.empty()) return;
        s.buffer.push_back(std::move(item));
        ++s.next;
        s.trim();
        for (auto* w : s.waiters) w->bell->ring();
    }
    void send(T item) { send(std::make_shared<const T>(std::move(item))); }
    // Every item in order, with one ring per subscriber for all of them.
    void send_all(std::vector<std::shared_ptr<const T>> items) {
        if (items.empty()) return;
        std::lock_guard lock(state_->mutex);
        auto& s = *state_;
        if (s.closed || s.waiters.empty()) return;
        for (auto& item : items) {
            s.buffer.push_back(std::move(item));
            ++s.next;
        }
        s.trim();
        for (auto* w : s.waiters) w->bell->ring();
    }

    bool has_subscribers() const {
        std::lock_guard lock(state_->mutex);
        return !state_->waiters.empty();
    }
    std::size_t subscriber_count() const {
        std::lock_guard lock(state_->mutex);
        return state_->waiters.size();
    }

    // Subscribers take what is left, then see the broadcast closed.
    void close() {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        for (auto* w : state_->waiters) w->bell->ring();
    }

private:
    std::shared_ptr<detail::BroadcastState<T>> state_;
};

} // namespace mg_client::channels
