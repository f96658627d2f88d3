#pragma once
// The daemon's one pool of threads for blocking work (git and forge tool children, folder copies
// and deletes, chat search, reclaim walks, imports, update downloads), so that no runtime thread
// ever waits on a child process, the disk or the network.
//
// `run` is the awaitable form: the function runs on the pool and the awaiting coroutine resumes
// on its own executor with the result, or with the function's exception rethrown. The pending
// run keeps the caller's executor busy (it holds work on it), as any asynchronous operation does.
//
// The pool is made on first use. At the end of the program it is stopped and joined: work not
// started by then is dropped, work running is waited for. A function should therefore own (or
// hold a shared reference to) what it touches; a reference into the awaiting coroutine's frame is
// fine for `run`, since that frame is kept until the function has returned.

#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace mgd::os::offload {

// Git runs mostly wait on the disk; enough threads that a slow one does not queue the rest, with
// room beside them for the few long tasks (folder copies, forge tools, an update download).
inline constexpr unsigned pool_threads = 24;

boost::asio::thread_pool& pool();

namespace detail {
// The body of `run`: a coroutine that owns the function in its own frame.
template <class F, class R = std::invoke_result_t<F&>>
boost::asio::awaitable<R> call(F f) {
    if constexpr (std::is_void_v<R>) {
        f();
        co_return;
    } else {
        co_return f();
    }
}
} // namespace detail

// Runs `f` on the pool; see above. Inside a coroutine, name the function object first and pass
// it moved: g++ 12 destroys the captures of a lambda written inside the co_await expression twice.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run(F f) {
    return boost::asio::co_spawn(pool(), detail::call(std::move(f)), boost::asio::use_awaitable);
}

// Starts `f` on the pool and returns at once; nothing waits for it or sees its end. `f` must not
// throw.
template <class F>
void post(F f) {
    boost::asio::post(pool(), std::move(f));
}

} // namespace mgd::os::offload
