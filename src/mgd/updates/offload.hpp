/*
 * Bridges a blocking callable into a coroutine: a detached thread calls it, keeps its value or
 * exception, and posts the completion handler that lets the coroutine go on. The callable is moved
 * into that thread, so whatever it captures by reference must outlive the call.
 */
#pragma once
// Runs blocking work (downloads, unpacking) on a thread of its own and resumes the awaiting
// coroutine on its executor with the result or the exception.

#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace mgd::updates {

template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> offload(F fn) {
    namespace asio = boost::asio;
    using T = std::invoke_result_t<F&>;
    using Slot = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
    auto ex = co_await asio::this_coro::executor;
    auto initiate = [ex](auto handler, F work_fn) {
        // The work guard keeps the executor's context from running out of work while nothing but
        // this thread is pending.
        std::thread([handler = std::move(handler), work_fn = std::move(work_fn),
                     guard = asio::make_work_guard(ex)]() mutable {
            std::exception_ptr error;
            Slot slot{};
            try {
                if constexpr (std::is_void_v<T>)
                    work_fn();
                else
                    slot.emplace(work_fn());
            } catch (...) {
                error = std::current_exception();
            }
            // Taken before the handler is moved into the posted lambda.
            auto target = asio::get_associated_executor(handler, guard.get_executor());
            asio::post(target, [handler = std::move(handler), error, slot = std::move(slot)]() mutable {
                std::move(handler)(error, std::move(slot));
            });
        }).detach();
    };
    // A non-null exception_ptr is rethrown by use_awaitable here, so the optional read below holds
    // a value.
    Slot result = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, Slot)>(
        std::move(initiate), asio::use_awaitable, std::move(fn));
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}

} // namespace mgd::updates
