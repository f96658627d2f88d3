#include "mgd/server/request_pool.hpp"

#include <algorithm>
#include <thread>

#include "mgd/app/app.hpp"
#include "mgd/core/beside_app.hpp"

namespace mgd::server {

RequestPool::RequestPool() : threads_(std::max(8u, std::thread::hardware_concurrency())) {}

RequestPool::~RequestPool() {
    if (!pool_) return;
    pool_->stop();
    // The last owner can be a request that ended on one of these threads, which cannot join
    // itself: another thread waits for them instead.
    if (pool_->get_executor().running_in_this_thread()) {
        std::thread([pool = std::move(pool_)] { pool->join(); }).detach();
        return;
    }
    pool_->join();
}

boost::asio::any_io_executor RequestPool::executor() {
    std::call_once(started_, [this] { pool_ = std::make_unique<boost::asio::thread_pool>(threads_); });
    return pool_->get_executor();
}

RequestPool& request_pool(app::App& app) { return core::beside_app<RequestPool>(app); }

} // namespace mgd::server
