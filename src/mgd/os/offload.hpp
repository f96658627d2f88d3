#pragma once
// The daemon's one pool of threads for blocking work (git and forge tool children, folder copies
// and deletes, chat search, reclaim walks, imports, update downloads), so that no runtime thread
// ever waits on a child process, the disk or the network.
//
// `run` is the awaitable form: the function runs on the pool and the awaiting coroutine resumes
// on its own executor with the result, or with the function's exception rethrown. The pending
// run holds work on the caller's executor, and the caller's context waits for it as it ends.
//
// The pool is made on first use. At the end of the program it is stopped and joined: work not
// started by then is dropped, work running is waited for. A function should therefore own (or
// hold a shared reference to) what it touches; a reference into the awaiting coroutine's frame is
// fine for `run`, since that frame is kept until the function has returned.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace mgd::os::offload {

// Git runs mostly wait on the disk; enough threads that a slow one does not queue the rest, with
// room beside them for the few long tasks (folder copies, forge tools, an update download).
inline constexpr unsigned pool_threads = 24;

boost::asio::thread_pool& pool();

namespace detail {

// The runs under way that return to one caller context. The context's end waits for them: a run
// touches its caller's context until its result is handed over, so a context that went first would
// be written to after its end.
class Returns : public boost::asio::execution_context::service {
public:
    inline static boost::asio::execution_context::id id;
    explicit Returns(boost::asio::execution_context& context) : service(context) {}
    void begin() {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    void end() {
        std::lock_guard lock(mutex_);
        if (--running_ == 0) ended_.notify_all();
    }

private:
    void shutdown() override {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return running_ == 0; });
    }
    std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t running_ = 0;
};

// One run on the pool. The members go in reverse order: the function, then the caller's handler
// and the work held on its context, and last the count that lets the context end.
template <class F, class Handler>
struct Job {
    using Result = std::invoke_result_t<F&>;
    using Work = decltype(boost::asio::make_work_guard(boost::asio::get_associated_executor(std::declval<Handler&>())));

    struct Ticket {
        Returns* returns;
        explicit Ticket(Returns& r) : returns(&r) { r.begin(); }
        Ticket(Ticket&& other) noexcept : returns(std::exchange(other.returns, nullptr)) {}
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket() {
            if (returns) returns->end();
        }
    };

    Ticket ticket;
    Work work;
    Handler handler;
    std::optional<F> f;

    void operator()() {
        std::exception_ptr failure;
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
        try {
            if constexpr (std::is_void_v<Result>) {
                (*f)();
                result.emplace(true);
            } else {
                result.emplace((*f)());
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // What the function owns goes before the caller hears of the end.
        f.reset();
        auto to = work.get_executor();
        // The work on the caller's context is released there, by the completion itself: once it
        // is posted, this thread touches that context no more.
        boost::asio::post(std::move(to), [handler = std::move(handler), work = std::move(work), failure,
                                          result = std::move(result)]() mutable {
            work.reset();
            if constexpr (std::is_void_v<Result>)
                std::move(handler)(failure);
            else if (failure)
                std::move(handler)(failure, Result{});
            else
                std::move(handler)(failure, std::move(*result));
        });
    }
};

template <class R>
struct Completion {
    using type = void(std::exception_ptr, R);
};
template <>
struct Completion<void> {
    using type = void(std::exception_ptr);
};

} // namespace detail

// Runs `f` on the pool; see above. Inside a coroutine, name the function object first and pass
// it moved: g++ 12 destroys the captures of a lambda written inside the co_await expression twice.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run(F f) {
    using R = std::invoke_result_t<F&>;
    auto start = [](auto handler, F f) {
        auto to = boost::asio::get_associated_executor(handler);
        auto& returns =
            boost::asio::use_service<detail::Returns>(boost::asio::query(to, boost::asio::execution::context));
        using J = detail::Job<F, decltype(handler)>;
        J job{typename J::Ticket(returns), boost::asio::make_work_guard(to), std::move(handler), std::move(f)};
        boost::asio::post(pool(), std::move(job));
    };
    return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, typename detail::Completion<R>::type>(
        std::move(start), boost::asio::use_awaitable, std::move(f));
}

// Starts `f` on the pool and returns at once; nothing waits for it or sees its end. `f` must not
// throw.
template <class F>
void post(F f) {
    boost::asio::post(pool(), std::move(f));
}

} // namespace mgd::os::offload
