/*
 * Bounds how many lookups run at once and keeps the queue that feeds them. request() puts an id
 * into the pending set, appends it to the queue and rings the bell; receive() swaps out the whole
 * batch; started() takes the id off the pending set, so a request made after that queues another
 * lookup. Each group of state has its own mutex, and no lock is held while a coroutine is
 * suspended.
 */
#include "mgd/pull_requests/state.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace mgd::pull_requests {

namespace asio = boost::asio;

// ---- permits

struct Permits::Waiter {
    // Room for one grant, so release() can leave it here before acquire() has begun to wait on the
    // channel.
    explicit Waiter(asio::any_io_executor ex) : granted(std::move(ex), 1) {}
    asio::experimental::concurrent_channel<void(boost::system::error_code)> granted;
};

Permits::Permit& Permits::Permit::operator=(Permit&& other) noexcept {
    if (this != &other) {
        reset();
        owner_ = other.owner_;
        other.owner_ = nullptr;
    }
    return *this;
}

void Permits::Permit::reset() {
    if (owner_) {
        owner_->release();
        owner_ = nullptr;
    }
}

asio::awaitable<Permits::Permit> Permits::acquire() {
    auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor);
    {
        std::lock_guard lock(mutex_);
        if (available_ > 0) {
            --available_;
            co_return Permit(this);
        }
        waiters_.push_back(waiter);
    }
    auto [ec] = co_await waiter->granted.async_receive(asio::as_tuple(asio::use_awaitable));
    if (!ec)
        co_return Permit(this);
    // Still in the list means no permit was handed over, and the waiter only has to leave. If it
    // is gone, release() popped it without raising available_, so that permit must be passed on or
    // the count would shrink for good.
    bool granted = false;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(waiters_.begin(), waiters_.end(), waiter);
        if (it != waiters_.end())
            waiters_.erase(it);
        else
            granted = true; // handed a permit while the wait was being cancelled
    }
    if (granted)
        release();
    throw boost::system::system_error(ec);
}

std::size_t Permits::available() const {
    std::lock_guard lock(mutex_);
    return available_;
}

// With someone waiting, the permit goes straight to the oldest waiter and available_ stays as it
// is, so a newcomer cannot overtake. With 3 permits held and two waiting, one release leaves
// available_ at 0 and one waiter.
void Permits::release() {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(mutex_);
        if (waiters_.empty()) {
            ++available_;
            return;
        }
        next = std::move(waiters_.front());
        waiters_.pop_front();
    }
    next->granted.try_send(boost::system::error_code{});
}

// ---- queue

struct Receiver::Queue {
    std::mutex mutex;
    std::vector<std::string> items;
    std::shared_ptr<mg_client::channels::Doorbell> bell; // set when the receiver is taken
    bool taken = false;
};

// Looks at the items again after every wake, because a remembered ring may belong to ids that an
// earlier call already took.
asio::awaitable<std::vector<std::string>> Receiver::receive() {
    for (;;) {
        std::shared_ptr<mg_client::channels::Doorbell> bell;
        {
            std::lock_guard lock(queue_->mutex);
            if (!queue_->items.empty())
                co_return std::exchange(queue_->items, {});
            bell = queue_->bell;
        }
        // A ring between the check and the wait is remembered by the bell.
        co_await bell->wait();
    }
}

PullRequests::PullRequests() : queue_(std::make_shared<Receiver::Queue>()) {}

void PullRequests::request(const std::string& workspace_id) {
    {
        std::lock_guard lock(pending_mutex_);
        if (!pending_.insert(workspace_id).second)
            return;
    }
    // Null until the receiver is taken; ids queued earlier need no ring, since receive() checks
    // the items before it waits.
    std::shared_ptr<mg_client::channels::Doorbell> bell;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->items.push_back(workspace_id);
        bell = queue_->bell;
    }
    if (bell)
        bell->ring();
}

Receiver PullRequests::take_receiver(asio::any_io_executor executor) {
    std::lock_guard lock(queue_->mutex);
    if (queue_->taken)
        throw std::logic_error("the pull request queue has been taken already");
    queue_->taken = true;
    queue_->bell = std::make_shared<mg_client::channels::Doorbell>(std::move(executor));
    return Receiver(queue_);
}

void PullRequests::started(const std::string& workspace_id) {
    std::lock_guard lock(pending_mutex_);
    pending_.erase(workspace_id);
}

std::set<std::string> PullRequests::pending() const {
    std::lock_guard lock(pending_mutex_);
    return pending_;
}

// The outer optional says whether an entry existed, the inner one whether it held a commit. Calls
// with "a1", none and "b2" return no entry, then "a1", then an entry holding no commit.
std::optional<std::optional<std::string>> PullRequests::exchange_remote_head(const std::string& workspace_id,
                                                                             std::optional<std::string> commit) {
    std::lock_guard lock(remote_heads_mutex_);
    auto [it, fresh] = remote_heads_.try_emplace(workspace_id, commit);
    if (fresh)
        return std::nullopt;
    return std::exchange(it->second, std::move(commit));
}

bool PullRequests::warn(const std::string& project_id) {
    std::lock_guard lock(warned_mutex_);
    return warned_.insert(project_id).second;
}

void PullRequests::clear_warning(const std::string& project_id) {
    std::lock_guard lock(warned_mutex_);
    warned_.erase(project_id);
}

} // namespace mgd::pull_requests
