#include "mgd/os/signal.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <utility>

namespace mgd::os {

namespace asio = boost::asio;

void Signal::ring() {
    std::lock_guard lock(mutex_);
    if (bell_)
        bell_->ring();
    else
        pending_ = true;
}

std::shared_ptr<mg_client::channels::Doorbell> Signal::bell(const asio::any_io_executor& ex) {
    std::lock_guard lock(mutex_);
    if (!bell_) {
        bell_ = std::make_shared<mg_client::channels::Doorbell>(ex);
        if (std::exchange(pending_, false))
            bell_->ring();
    }
    return bell_;
}

asio::awaitable<bool> Signal::wait_for(std::chrono::milliseconds limit) {
    using namespace asio::experimental::awaitable_operators;
    auto ex = co_await asio::this_coro::executor;
    auto b = bell(ex);
    asio::steady_timer timer(ex, limit);
    auto rung = b->wait();
    auto elapsed = timer.async_wait(asio::use_awaitable);
    auto which = co_await (std::move(rung) || std::move(elapsed));
    co_return which.index() == 0;
}

asio::awaitable<void> Signal::wait() {
    auto ex = co_await asio::this_coro::executor;
    auto b = bell(ex);
    co_await b->wait();
}

} // namespace mgd::os
