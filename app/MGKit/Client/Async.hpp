#pragma once
// Two small awaitables for code on the GUI thread: a one-shot result that the first offer decides,
// and an unbounded single-consumer queue that can be finished. Waiters are resumed from the event
// loop, never inside the call that completes them, so a completion never re-enters its caller.

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace mgkit {

namespace detail {
inline void resumeLater(std::coroutine_handle<> h) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}
} // namespace detail

// The first of several contenders decides the outcome; later offers are ignored.
template <class T>
class OneShot {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::coroutine_handle<> waiter;
    };

public:
    OneShot() : s_(std::make_shared<State>()) {}

    bool isDone() const noexcept { return s_->done; }

    // True when this offer was the first.
    bool offer(T value) const {
        if (s_->done) return false;
        s_->value.emplace(std::move(value));
        settle();
        return true;
    }
    bool fail(std::exception_ptr error) const {
        if (s_->done) return false;
        s_->error = std::move(error);
        settle();
        return true;
    }

    struct Awaiter {
        std::shared_ptr<State> s;
        bool await_ready() const noexcept { return s->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { s->waiter = h; }
        T await_resume() {
            if (s->error) std::rethrow_exception(s->error);
            return std::move(*s->value);
        }
    };
    Awaiter operator co_await() const noexcept { return Awaiter{s_}; }

private:
    void settle() const {
        s_->done = true;
        if (auto h = std::exchange(s_->waiter, {})) detail::resumeLater(h);
    }
    std::shared_ptr<State> s_;
};

// Items wait until taken (an owner that must bound them reads weight()); after finish() the
// consumer takes what is left, then none.
template <class T>
class AsyncQueue {
    struct State {
        std::deque<std::pair<T, std::size_t>> items; // each with the weight it was pushed with
        std::size_t weight = 0;
        bool finished = false;
        bool scheduled = false;
        std::coroutine_handle<> waiter;
    };

public:
    AsyncQueue() : s_(std::make_shared<State>()) {}

    // `weight` counts toward weight() until the item is taken (a size in bytes, say).
    void push(T item, std::size_t weight = 0) const {
        if (s_->finished) return;
        s_->items.emplace_back(std::move(item), weight);
        s_->weight += weight;
        wake();
    }
    void finish() const {
        if (s_->finished) return;
        s_->finished = true;
        wake();
    }
    bool isFinished() const noexcept { return s_->finished; }
    std::size_t size() const noexcept { return s_->items.size(); }
    std::size_t weight() const noexcept { return s_->weight; }

    struct Awaiter {
        std::shared_ptr<State> s;
        bool await_ready() const noexcept { return !s->items.empty() || s->finished; }
        void await_suspend(std::coroutine_handle<> h) noexcept { s->waiter = h; }
        std::optional<T> await_resume() {
            if (s->items.empty()) return std::nullopt;
            T item = std::move(s->items.front().first);
            s->weight -= s->items.front().second;
            s->items.pop_front();
            return item;
        }
    };
    // The next item, or none once the queue is finished and empty. One consumer at a time.
    Awaiter next() const noexcept { return Awaiter{s_}; }

private:
    void wake() const {
        if (!s_->waiter || s_->scheduled) return;
        s_->scheduled = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [s = s_] {
                s->scheduled = false;
                if (auto h = std::exchange(s->waiter, {})) h.resume();
            },
            Qt::QueuedConnection);
    }
    std::shared_ptr<State> s_;
};

} // namespace mgkit
