#include "mgd/server/request_pool.hpp"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>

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
    });
    return true;
}

std::size_t RequestPool::running() const {
    std::lock_guard lock(mutex_);
    return running_;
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
