// The lookup queue's de-duplication, the permits and the push-check bookkeeping.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "mgd/pull_requests/state.hpp"

namespace mgd::pull_requests {
namespace {

namespace asio = boost::asio;

// Everything the receiver gives while `io` has work to run.
std::vector<std::string> received(asio::io_context& io, Receiver& receiver) {
    std::vector<std::string> out;
    bool done = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            out = co_await receiver.receive();
            done = true;
        },
        asio::detached);
    // Returns as soon as the coroutine has finished, so five seconds is only the limit for a
    // receive that never completes. Without restart() the context would stay stopped and the next
    // call on it would run nothing.
    io.run_for(std::chrono::seconds(5));
    io.restart();
    EXPECT_TRUE(done);
    return out;
}

TEST(LookupQueue, QueuesAWorkspaceOnceUntilItsLookupStarts) {
    asio::io_context io;
    PullRequests state;
    // Requests before the task takes the queue are kept for it.
    state.request("w1");
    state.request("w1");
    state.request("w2");
    state.request("w1");
    auto receiver = state.take_receiver(io.get_executor());
    EXPECT_EQ(received(io, receiver), (std::vector<std::string>{"w1", "w2"}));
    // Handing an id out does not end its pending state; started() does, and the steps below depend
    // on that difference.
    EXPECT_EQ(state.pending(), (std::set<std::string>{"w1", "w2"}));

    state.request("w1"); // still pending: absorbed
    state.started("w1");
    state.request("w1"); // its lookup started: a new one is queued
    state.request("w2");
    state.request("w3");
    // w2 was handed out but never started, so its second request is absorbed just like the first
    // one for w1.
    EXPECT_EQ(received(io, receiver), (std::vector<std::string>{"w1", "w3"}));
    // The queue has one receiver; asking for a second is a logic error, even from the same
    // executor.
    EXPECT_THROW(state.take_receiver(io.get_executor()), std::logic_error);
}

TEST(LookupQueue, ReceiverWakesForRequestsFromOtherThreads) {
    asio::io_context io;
    PullRequests state;
    auto receiver = state.take_receiver(io.get_executor());
    std::vector<std::string> got;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            // One receive may give a single id or a batch, so the loop counts ids and not
            // wake-ups. The names w0 to w99 are distinct, so none is absorbed and exactly 100 must
            // arrive.
            while (got.size() < 100) {
                auto ids = co_await receiver.receive();
                got.insert(got.end(), ids.begin(), ids.end());
            }
        },
        asio::detached);
    std::thread sender([&] {
        for (int i = 0; i < 100; ++i)
            state.request("w" + std::to_string(i));
    });
    io.run_for(std::chrono::seconds(20));
    sender.join();
    EXPECT_EQ(got.size(), 100u);
}

TEST(RemoteHeads, GiveThePreviousEntryOnlyAfterTheFirstSight) {
    PullRequests state;
    using Seen = std::optional<std::optional<std::string>>;
    // In `previous` the outer optional says whether an entry existed, the inner one whether that
    // entry held a commit. An empty outer value and a present but empty inner one are therefore
    // different answers.
    struct Step {
        std::string workspace;
        std::optional<std::string> commit;
        Seen previous;
    };
    // The rows run in order on one state, so each expectation depends on the rows above it. Row
    // four stores "def" and gets "abc" back; row five stores no commit and gets "def". w2 starts
    // afresh because entries are kept per workspace.
    const Step steps[] = {
        {"w1", std::nullopt, std::nullopt}, // first sight: no entry
        {"w1", "abc", Seen{std::in_place}}, // the ref appeared (none before)
        {"w1", "abc", Seen{"abc"}},
        {"w1", "def", Seen{"abc"}},
        {"w1", std::nullopt, Seen{"def"}}, // deleted
        {"w2", "abc", std::nullopt},
        {"w2", "abc", Seen{"abc"}},
    };
    for (const auto& s : steps)
        EXPECT_EQ(state.exchange_remote_head(s.workspace, s.commit), s.previous) << s.workspace;
}

TEST(Warnings, OncePerProjectUntilCleared) {
    PullRequests state;
    EXPECT_TRUE(state.warn("p1"));
    EXPECT_FALSE(state.warn("p1"));
    EXPECT_TRUE(state.warn("p2"));
    state.clear_warning("p1");
    EXPECT_TRUE(state.warn("p1"));
    EXPECT_FALSE(state.warn("p2"));
}

TEST(Permits, AtMostThreeHeldAndHandedOnInOrder) {
    asio::io_context io;
    Permits permits(3);
    std::vector<Permits::Permit> held;
    std::vector<int> granted;
    for (int i = 0; i < 5; ++i)
        asio::co_spawn(
            io,
            [&, i]() -> asio::awaitable<void> {
                // `i` is captured by value because the loop has ended by the time the coroutines
                // run.
                auto p = co_await permits.acquire();
                granted.push_back(i);
                // Keeps the permit alive past the end of the coroutine; left in `p` it would be
                // given back at once and all five would be granted.
                held.push_back(std::move(p));
            },
            asio::detached);
    // The waiters stay pending, so only what is ready is run.
    io.poll();
    EXPECT_EQ(granted, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(permits.available(), 0u);

    held.erase(held.begin()); // one given back: the first waiter gets it
    io.poll();
    EXPECT_EQ(granted, (std::vector<int>{0, 1, 2, 3}));
    // Returns the permits of 1, 2 and 3 while only 4 still waits, so one is handed on and two stay
    // free.
    held.clear();
    io.poll();
    EXPECT_EQ(granted, (std::vector<int>{0, 1, 2, 3, 4}));
    held.clear();
    EXPECT_EQ(permits.available(), 3u);
}

TEST(Permits, ACancelledWaitLosesNoPermit) {
    asio::io_context io;
    Permits permits(1);
    std::optional<Permits::Permit> first;
    // The permit moves into `first`, which outlives the coroutine, so the only permit stays taken
    // after run() returns.
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { first = co_await permits.acquire(); }, asio::detached);
    io.run();
    io.restart();

    asio::cancellation_signal cancel;
    std::atomic<bool> refused = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            try {
                auto p = co_await permits.acquire();
            } catch (const boost::system::system_error&) {
                refused = true;
            }
        },
        asio::bind_cancellation_slot(cancel.slot(), asio::detached));
    // Lets the coroutine get as far as its wait before the signal is emitted; the cancellation is
    // meant to hit a queued waiter.
    io.poll();
    cancel.emit(asio::cancellation_type::all);
    io.run();
    io.restart();
    EXPECT_TRUE(refused);

    // If the cancelled waiter were still queued, this permit would go to it and the count would
    // stay at 0.
    first.reset();
    EXPECT_EQ(permits.available(), 1u);
    bool again = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            auto p = co_await permits.acquire();
            again = true;
        },
        asio::detached);
    io.run();
    EXPECT_TRUE(again);
}

} // namespace
} // namespace mgd::pull_requests
