// The blocking pool's awaitable: where the function runs, where the caller resumes, what comes
// back, on real threads.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "mgd/os/offload.hpp"

namespace {

namespace asio = boost::asio;
namespace offload = mgd::os::offload;

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Seen {
    std::thread::id caller, worker;
    bool resumed_on_strand = false;
};

TEST(Offload, RunsOnThePoolAndResumesOnTheCallersStrand) {
    // The caller's executor is a strand of a pool of its own: resuming anywhere else would show.
    asio::thread_pool runtime(3);
    auto strand = asio::make_strand(runtime);
    auto task = [strand]() -> asio::awaitable<Seen> {
        Seen seen;
        seen.caller = std::this_thread::get_id();
        auto job = [&seen] {
            seen.worker = std::this_thread::get_id();
            return 42;
        };
        int value = co_await offload::run(std::move(job));
        EXPECT_EQ(value, 42);
        seen.resumed_on_strand = strand.running_in_this_thread();
        co_return seen;
    };
    auto seen = asio::co_spawn(strand, task(), asio::use_future).get();
    EXPECT_NE(seen.worker, seen.caller);
    EXPECT_NE(seen.worker, std::thread::id{});
    EXPECT_TRUE(seen.resumed_on_strand);
    runtime.join();
}

TEST(Offload, CarriesTheFunctionsExceptionAndMoveOnlyValues) {
    asio::io_context io;
    auto task = []() -> asio::awaitable<std::string> {
        std::string out;
        auto refuse = [] { throw Refused("no such thing"); };
        try {
            co_await offload::run(std::move(refuse));
            out += "returned;";
        } catch (const Refused& e) {
            out += std::string("caught ") + e.what() + ";";
        }
        // A result that cannot be copied, from a function that cannot be copied either.
        auto owned = std::make_unique<int>(7);
        auto give = [owned = std::move(owned)]() mutable { return std::move(owned); };
        std::unique_ptr<int> back = co_await offload::run(std::move(give));
        out += back ? std::to_string(*back) : "null";
        co_return out;
    };
    auto f = asio::co_spawn(io, task(), asio::use_future);
    // The pending run holds work on the caller's context: run() returns only after the end.
    io.run();
    EXPECT_EQ(f.get(), "caught no such thing;7");
}

// A context that ends while a run it awaits is still on the pool waits for that run to hand its
// result back: the run writes to its caller's context until then.
TEST(Offload, ACallersContextEndsOnlyOnceItsRunsAreThrough) {
    std::promise<void> release, started;
    auto held = release.get_future().share();
    auto caller = std::make_unique<asio::thread_pool>(1);
    auto task = [&started, held]() -> asio::awaitable<int> {
        auto job = [&started, held] {
            started.set_value();
            held.wait();
            return 1;
        };
        co_return co_await offload::run(std::move(job));
    };
    asio::co_spawn(*caller, task(), asio::detached);
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    std::thread ender([&] {
        caller.reset();
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    });
    {
        // Its end must not come while the run is held; this waits for what should not happen.
        std::unique_lock lock(mutex);
        EXPECT_FALSE(changed.wait_for(lock, std::chrono::seconds(2), [&] { return ended; }))
            << "the caller's context ended before the run it awaited was through";
    }
    release.set_value();
    ender.join();
    EXPECT_TRUE(ended);
}

// Functions that each wait until `expected` of them have started.
struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned started = 0;
    unsigned expected = 0;
};

asio::awaitable<bool> meet(Meeting& m) {
    auto job = [&m] {
        std::unique_lock lock(m.mutex);
        ++m.started;
        m.changed.notify_all();
        return m.changed.wait_for(lock, std::chrono::seconds(60), [&m] { return m.started == m.expected; });
    };
    co_return co_await offload::run(std::move(job));
}

TEST(Offload, ThePoolRunsManyBlockingFunctionsAtOnce) {
    // This ends only when the pool runs that many side by side; the wait is bounded so that a
    // smaller pool fails instead of hanging.
    Meeting m;
    m.expected = offload::pool_threads;
    asio::io_context io;
    std::vector<std::future<bool>> results;
    for (unsigned i = 0; i < m.expected; ++i)
        results.push_back(asio::co_spawn(io, meet(m), asio::use_future));
    io.run();
    for (auto& r : results)
        EXPECT_TRUE(r.get());
}

TEST(Offload, PostedWorkRunsWithoutAnAwaitingCaller) {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i)
        offload::post([&, i] {
            std::lock_guard lock(mutex);
            ran.push_back(i);
            done.notify_all();
        });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(60), [&] { return ran.size() == 5; }));
}

} // namespace
