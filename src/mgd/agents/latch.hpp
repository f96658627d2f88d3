#pragma once
// A one-time event that any number of coroutines await from any thread: set once, then every
// present and later wait returns at once.

#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace mgd::agents {

class Latch {
public:
    void set() {
        std::vector<std::weak_ptr<Channel>> waiting;
        {
            std::lock_guard lock(mutex_);
            if (set_)
                return;
            set_ = true;
            waiting.swap(waiting_);
        }
        for (auto& w : waiting)
            if (auto channel = w.lock())
                channel->try_send(boost::system::error_code{});
    }

    bool is_set() const {
        std::lock_guard lock(mutex_);
        return set_;
    }

    // Returns once set; a cancelled wait ends with the cancellation.
    boost::asio::awaitable<void> wait() {
        auto ex = co_await boost::asio::this_coro::executor;
        std::shared_ptr<Channel> channel;
        {
            std::lock_guard lock(mutex_);
            if (set_)
                co_return;
            channel = std::make_shared<Channel>(ex, 1);
            waiting_.push_back(channel);
        }
        co_await channel->async_receive(boost::asio::use_awaitable);
    }

private:
    using Channel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
    mutable std::mutex mutex_;
    bool set_ = false;
    // Only the waiting coroutine owns its channel: a wait whose frame is gone (its io_context
    // went first) is skipped instead of woken through a dead executor.
    std::vector<std::weak_ptr<Channel>> waiting_;
};

} // namespace mgd::agents
