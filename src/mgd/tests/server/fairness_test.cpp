// What one client's load may take from another: requests that hold their thread keep back only
// their own connection, and the writer's gathered writes stay whole beside the frames Beast
// writes by itself (its answers to the peer's pings).
#include "harness.hpp"
#include "raw.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "mg_proto/frames.hpp"
#include "mgd/core/events.hpp"

namespace mgd::testing {
namespace {

namespace asio = boost::asio;
namespace req = mg_proto::messages::requests;
using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// layoutGet holds its thread without suspending, as a request waiting on the store's lock does,
// until the test lets go (or, should the test fail, for ten seconds at most).
struct Hold {
    std::atomic<bool> released{false};
    std::atomic<int> holding{0};
    std::atomic<bool> ended{false}; // a held request has answered
};

server::Hooks holding_hooks(std::shared_ptr<Hold> hold, bool host_info_at_once) {
    auto hooks = test_hooks();
    auto inner = hooks.dispatch;
    hooks.dispatch = [inner, hold](server::AppPtr app, server::ConnectionPtr conn,
                                   Request request) -> asio::awaitable<Value> {
        if (request.kind() != K::LayoutGet) {
            auto answering = inner(std::move(app), std::move(conn), std::move(request));
            co_return co_await std::move(answering);
        }
        ++hold->holding;
        for (int i = 0; i < 2000 && !hold->released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --hold->holding;
        hold->ended = true;
        co_return Value("held");
    };
    if (host_info_at_once)
        hooks.answers_at_once = [](const server::ClientConnection&, K kind) { return kind == K::HostInfo; };
    return hooks;
}

Value reply(RawSocket& s) {
    auto plain = s.read_opened();
    return mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
}

TEST(Fairness, RequestsHoldingTheirThreadDoNotHoldBackAnotherConnection) {
    struct Mode {
        const char* name;
        bool at_once;
    };
    for (const Mode mode : {Mode{"hostInfo in a task", false}, Mode{"hostInfo at once", true}}) {
        SCOPED_TRACE(mode.name);
        auto hold = std::make_shared<Hold>();
        Daemon d(core::RunArgs{}, holding_hooks(hold, mode.at_once));
        // As many busy clients as the test daemon has threads for its sockets (four), each with
        // a run of requests that hold their thread.
        constexpr int busy_clients = 4;
        constexpr int each = 16;
        std::vector<std::unique_ptr<RawSocket>> busy;
        for (int c = 0; c < busy_clients; ++c) {
            busy.push_back(std::make_unique<RawSocket>(d.port()));
            busy.back()->admit(KeyPair::generate(), d.local_token());
        }
        RawSocket idle(d.port());
        idle.admit(KeyPair::generate(), d.local_token());
        for (auto& b : busy)
            for (int i = 0; i < each; ++i)
                b->send_sealed(request_plain(i + 1, Request::make<K::LayoutGet>(req::LayoutGet{std::to_string(i)})));
        for (int i = 0; i < 2000 && hold->holding < busy_clients; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(hold->holding.load(), busy_clients);

        for (std::uint64_t id = 1; id <= 3; ++id) {
            idle.send_sealed(request_plain(id, Request::make<K::HostInfo>()));
            auto m = reply(idle);
            EXPECT_EQ(m.find("id")->as_uint(), id) << mg_proto::json::to_text(m);
            EXPECT_FALSE(hold->ended) << "answered only once the held requests let go";
        }
        hold->released = true;
        for (auto& b : busy)
            for (int i = 0; i < each; ++i) EXPECT_EQ(reply(*b).find("result")->as_string(), "held");
    }
}

// Events large enough that the writer's gathered writes stall on a full socket, while the client
// pings: Beast's pongs go out between whole writes, so every frame still opens, in order.
TEST(Fairness, PongsBetweenGatheredWritesLeaveEveryFrameWhole) {
    auto hooks = test_hooks();
    const std::string filler(100 * 1024, 'x');
    hooks.dispatch = [filler](server::AppPtr app, server::ConnectionPtr, Request) -> asio::awaitable<Value> {
        for (int i = 0; i < 4; ++i)
            app->emit(core::events::Event{"terminalRemoved", Value::object({{"terminalId", Value(i)}, {"pad", filler}})});
        co_return Value("done");
    };
    Daemon d(core::RunArgs{}, hooks);
    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.local_token());
    constexpr std::uint64_t n = 100;
    for (std::uint64_t id = 1; id <= n; ++id) s.send_sealed(request_plain(id, Request::make<K::DevicesList>()));

    std::uint64_t events = 0, replies = 0;
    while (replies < n) {
        if ((events + replies) % 7 == 0) s.ping();
        auto m = reply(s); // throws when a frame is torn or out of turn
        if (m.find("type")->as_string() == "event") {
            ++events;
            continue;
        }
        EXPECT_EQ(m.find("result")->as_string(), "done");
        ++replies;
    }
    EXPECT_EQ(events, 4 * n);
}

} // namespace
} // namespace mgd::testing
