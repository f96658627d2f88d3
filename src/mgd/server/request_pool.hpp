#pragma once
// The threads an App's clients' requests run on, apart from those that read and write the
// sockets: a request waiting on the store's lock (or busy for a while) then never holds up
// another client's frames. One per App, kept beside it; started on first use. Each connection
// takes a strand of it, so that one client's requests hold at most one of its threads at a time.

#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

namespace mgd::app {
class App;
}

namespace mgd::server {

class RequestPool {
public:
    // One thread a core, at least eight.
    RequestPool();
    // Stops the threads; work not started is dropped.
    ~RequestPool();
    RequestPool(const RequestPool&) = delete;
    RequestPool& operator=(const RequestPool&) = delete;

    boost::asio::any_io_executor executor();

private:
    const unsigned threads_;
    std::once_flag started_;
    std::unique_ptr<boost::asio::thread_pool> pool_;
};

// The App's pool.
RequestPool& request_pool(app::App& app);

} // namespace mgd::server
