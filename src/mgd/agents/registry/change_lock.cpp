/*
 * Passes a single permit along a queue of coroutines. acquire() takes a free permit or queues a
 * waiter and suspends; release() gives the permit straight to the first waiter still there, with
 * held_ staying true so that no newcomer gets in between. mutex_ guards held_, the queue and the
 * waiters' flags, and is not held while a coroutine is suspended.
 */
#include "mgd/agents/registry/change_lock.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace mgd::agents::registry {

namespace asio = boost::asio;

struct ChangeLock::Waiter {
    // Room for one message lets the bell ring before the waiter has begun to receive, without the
    // signal getting lost.
    explicit Waiter(asio::any_io_executor ex) : bell(std::move(ex), 1) {}
    asio::experimental::concurrent_channel<void(boost::system::error_code)> bell;
    bool granted = false; // the permit was handed to this waiter
    bool gone = false;    // its task went away before the permit came
};

asio::awaitable<ChangeLock::Permit> ChangeLock::acquire() {
    auto executor = co_await asio::this_coro::executor;
    std::shared_ptr<Waiter> waiter;
    {
        std::lock_guard lock(mutex_);
        if (!held_) {
            held_ = true;
            co_return Permit(this);
        }
        waiter = std::make_shared<Waiter>(executor);
        waiters_.push_back(waiter);
    }
    // A task destroyed while it waits must not take the permit with it.
    struct Guard {
        ChangeLock* lock;
        std::shared_ptr<Waiter> waiter;
        bool received = false;
        ~Guard() {
            if (!received)
                lock->abandon(waiter);
        }
    } guard{this, waiter};
    co_await waiter->bell.async_receive(asio::as_tuple(asio::use_awaitable));
    // Set before returning, or the guard would hand on the permit that the caller is just
    // receiving.
    guard.received = true;
    co_return Permit(this);
}

std::unique_ptr<ChangeLock::Permit> ChangeLock::try_acquire() {
    std::lock_guard lock(mutex_);
    if (held_)
        return nullptr;
    held_ = true;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Permit>(new Permit(this));
}

// The unused parameter shows that the caller must hold mutex_.
void ChangeLock::hand_on(std::unique_lock<std::mutex>&) {
    while (!waiters_.empty()) {
        auto next = std::move(waiters_.front());
        waiters_.pop_front();
        if (next->gone)
            continue;
        next->granted = true;
        next->bell.try_send(boost::system::error_code{});
        return;
    }
    held_ = false;
}

void ChangeLock::release() {
    std::unique_lock lock(mutex_);
    hand_on(lock);
}

// With B and C waiting, a B destroyed after the grant passes the permit to C; destroyed before it,
// B is only marked and hand_on() skips it later.
void ChangeLock::abandon(const std::shared_ptr<Waiter>& waiter) {
    std::unique_lock lock(mutex_);
    if (waiter->granted)
        hand_on(lock);
    else
        waiter->gone = true;
}

} // namespace mgd::agents::registry
