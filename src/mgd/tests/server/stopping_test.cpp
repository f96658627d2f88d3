// A daemon that stops while its connections have requests running: its teardown waits for every
// one of them, so none lets its connection go after the runtime that connection used is gone.
#include "harness.hpp"
#include "raw.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <memory>

#include "mg_proto/messages/envelope.hpp"

namespace mgd::testing {
namespace {

namespace req = mg_proto::messages::requests;
using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

struct Counts {
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
};

// Each request sleeps a while on the thread it runs on, then answers.
server::Hooks slow_hooks(std::shared_ptr<Counts> counts) {
    server::Hooks hooks;
    hooks.dispatch = [counts](server::AppPtr, server::ConnectionPtr, Request request) -> boost::asio::awaitable<Value> {
        ++counts->started;
        const auto ms = 50 + 10 * (std::stoi(request.params<K::LayoutGet>().scopeId) % 20);
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(ms));
        co_await timer.async_wait(boost::asio::use_awaitable);
        ++counts->ended;
        co_return Value("slept");
    };
    return hooks;
}

// Many rounds, under the sanitizers: a request that outlived the teardown would let its connection
// go into the destroyed runtime, and would still count as running here.
TEST(Stopping, ATeardownWithSlowRequestsRunningWaitsForEveryOne) {
    constexpr int rounds = 8, connections = 3, requests = 40;
    for (int round = 0; round < rounds; ++round) {
        auto counts = std::make_shared<Counts>();
        {
            // Open while the daemon stops, which drops them.
            std::vector<std::unique_ptr<RawSocket>> sockets;
            Daemon d({}, slow_hooks(counts));
            for (int c = 0; c < connections; ++c) {
                auto& s = *sockets.emplace_back(std::make_unique<RawSocket>(d.port()));
                s.admit(KeyPair::generate(), d.local_token());
                for (int i = 0; i < requests; ++i)
                    s.send_sealed(request_plain(i + 1, Request::make<K::LayoutGet>(req::LayoutGet{std::to_string(i + c)})));
            }
            for (int i = 0; i < 2000 && counts->started < connections * requests; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_EQ(counts->started.load(), connections * requests) << "round " << round;
            ASSERT_LT(counts->ended.load(), connections * requests) << "the requests were not slow enough";
        }
        EXPECT_EQ(counts->ended.load(), counts->started.load()) << "requests ran on past the teardown, round " << round;
    }
}

} // namespace
} // namespace mgd::testing
