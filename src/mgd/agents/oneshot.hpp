#pragma once
// A one-shot channel: one value, sent at most once, awaited by one receiver from any thread. A
// sender dropped without sending ends the wait with nothing.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "mgd/agents/latch.hpp"

namespace mgd::agents {

namespace detail {
template <class T>
struct OneShotState {
    std::mutex mutex;
    std::optional<T> value;
    Latch done;
};
} // namespace detail

template <class T>
class OneShotSender {
public:
    OneShotSender() = default;
    explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
    OneShotSender(OneShotSender&&) noexcept = default;
    OneShotSender& operator=(OneShotSender&& other) noexcept {
        if (this != &other) {
            drop();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    OneShotSender(const OneShotSender&) = delete;
    OneShotSender& operator=(const OneShotSender&) = delete;
    ~OneShotSender() { drop(); }

    explicit operator bool() const noexcept { return state_ != nullptr; }

    // False when this sender was already used or is empty.
    bool send(T value) {
        if (!state_)
            return false;
        {
            std::lock_guard lock(state_->mutex);
            state_->value = std::move(value);
        }
        state_->done.set();
        state_.reset();
        return true;
    }

private:
    void drop() {
        if (state_)
            state_->done.set();
        state_.reset();
    }
    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
public:
    OneShotReceiver() = default;
    explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}

    // The value, or nothing when the sender was dropped unsent.
    boost::asio::awaitable<std::optional<T>> wait() {
        co_await state_->done.wait();
        std::lock_guard lock(state_->mutex);
        co_return state_->value;
    }
    bool ready() const { return state_ && state_->done.is_set(); }

private:
    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot() {
    auto state = std::make_shared<detail::OneShotState<T>>();
    return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

} // namespace mgd::agents
