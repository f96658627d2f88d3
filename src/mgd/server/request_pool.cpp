#include "mgd/server/request_pool.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>

#include "mgd/app/app.hpp"
#include "mgd/core/beside_app.hpp"

namespace mgd::server {

RequestPool::RequestPool() : threads_(std::max(8u, std::thread::hardware_concurrency())) {}

RequestPool::~RequestPool() { stop(); }

boost::asio::any_io_executor RequestPool::executor() {
    std::call_once(started_, [this] { pool_ = std::make_unique<boost::asio::thread_pool>(threads_); });
    return pool_->get_executor();
}

bool RequestPool::spawn(boost::asio::any_io_executor strand, boost::asio::awaitable<void> task,
                        std::function<void()> ended) {
    {
        std::lock_guard lock(mutex_);
        if (refusing_) return false;
        ++running_;
    }
    // The completion comes after the task's frame is destroyed: what it held is let go by then.
    boost::asio::co_spawn(std::move(strand), std::move(task), [this, ended = std::move(ended)](std::exception_ptr) {
        ended();
        std::lock_guard lock(mutex_);
        if (--running_ == 0) idle_.notify_all();
        give_back_soon();
    });
    return true;
}

namespace {

// Kept free beyond this, after a request, it goes back to the system.
constexpr std::size_t pool_kept_free_bytes = 64u << 20;
constexpr auto pool_give_back_after = std::chrono::seconds(1);
constexpr auto pool_give_back_at_most = std::chrono::seconds(5);

void give_back_memory(bool all) {
    struct mallinfo2 info = ::mallinfo2();
    if (all || info.fordblks > pool_kept_free_bytes)
        ::malloc_trim(0);
}

} // namespace

// The daemon keeps freed memory for the next request (its trim threshold is high), in an arena
// per request thread: after a large reply that can be hundreds of megabytes over all of them,
// in free chunks a later free does not give back. A second after requests stop ending (five at
// most while they go on), what is free past a bound goes back; requests in between reuse what
// they freed, as before. Called with the mutex held.
void RequestPool::give_back_soon() {
    if (!pool_) return;
    const auto now = std::chrono::steady_clock::now();
    give_back_at_ = std::min(now + pool_give_back_after, give_back_by_);
    if (giving_back_) return;
    giving_back_ = true;
    give_back_by_ = now + pool_give_back_at_most;
    give_back_at_ = now + pool_give_back_after;
    wait_to_give_back(std::make_shared<boost::asio::steady_timer>(pool_->get_executor()));
}

void RequestPool::wait_to_give_back(std::shared_ptr<boost::asio::steady_timer> timer) {
    timer->expires_at(give_back_at_);
    timer->async_wait([this, timer](const boost::system::error_code& ec) {
        if (ec) return;
        bool all = false;
        {
            std::lock_guard lock(mutex_);
            // A request ended since: wait on for the next to end, within the bound.
            if (std::chrono::steady_clock::now() < give_back_at_) {
                wait_to_give_back(timer);
                return;
            }
            giving_back_ = false;
            give_back_by_ = std::chrono::steady_clock::time_point::max();
            all = give_back_all_;
            give_back_all_ = false;
        }
        give_back_memory(all);
    });
}

std::size_t RequestPool::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void RequestPool::freed_large() {
    std::lock_guard lock(mutex_);
    give_back_all_ = true;
    give_back_soon();
}

bool RequestPool::refusing() const {
    std::lock_guard lock(mutex_);
    return refusing_;
}

void RequestPool::refuse() {
    std::lock_guard lock(mutex_);
    refusing_ = true;
}

void RequestPool::stop() {
    {
        std::unique_lock lock(mutex_);
        refusing_ = true;
        idle_.wait(lock, [this] { return running_ == 0; });
    }
    if (!pool_) return;
    // What requests left behind on these threads (a task spawned on a request's strand) is dropped.
    pool_->stop();
    pool_->join();
}

RequestPool& request_pool(app::App& app) { return core::beside_app<RequestPool>(app); }

} // namespace mgd::server
