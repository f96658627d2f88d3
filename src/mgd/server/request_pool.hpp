#pragma once
// The threads an App's clients' requests run on, apart from those that read and write the
// sockets: a request waiting on the store's lock (or busy for a while) then never holds up
// another client's frames. One per App, kept beside it; started on first use. Each connection
// takes a strand of it, so that one client's requests hold at most one of its threads at a time.
//
// The pool counts the request tasks it runs, so that whoever stops a daemon can wait until the
// last one has ended before the runtimes those tasks wait on go.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

namespace mgd::app {
class App;
}

namespace mgd::server {

class RequestPool {
public:
    // One thread a core, at least eight.
    RequestPool();
    // As stop().
    ~RequestPool();
    RequestPool(const RequestPool&) = delete;
    RequestPool& operator=(const RequestPool&) = delete;

    boost::asio::any_io_executor executor();

    // Runs `task` on `strand` (a strand of executor()); `ended` is called once the task has ended
    // and its frame, with everything it held, is gone. False once refuse() was called: nothing
    // is started then and `ended` is not called.
    bool spawn(boost::asio::any_io_executor strand, boost::asio::awaitable<void> task, std::function<void()> ended);
    // Tasks started and not ended.
    std::size_t running() const;
    // No task starts from now on.
    void refuse();
    // Whether refuse() was called: the daemon is stopping.
    bool refusing() const;
    // Something large outside the requests was freed (a paste's frame): its memory goes back as
    // a request's does.
    void freed_large();
    // Refuses new tasks, waits until every running one has ended, then ends the threads. Called
    // from outside these threads, while the runtimes the tasks wait on still run.
    void stop();

private:
    // Once a while after a request ended, freed memory the allocator keeps goes back.
    void give_back_soon();
    void wait_to_give_back(std::shared_ptr<boost::asio::steady_timer> timer);

    const unsigned threads_;
    std::once_flag started_;
    std::unique_ptr<boost::asio::thread_pool> pool_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t running_ = 0;
    bool refusing_ = false;
    bool giving_back_ = false; // a check is due
    bool give_back_all_ = false; // however little is free
    std::chrono::steady_clock::time_point give_back_at_{};
    std::chrono::steady_clock::time_point give_back_by_ = std::chrono::steady_clock::time_point::max();
};

// The App's pool.
RequestPool& request_pool(app::App& app);

} // namespace mgd::server
