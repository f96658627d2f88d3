// The order of a connection's work: its event subscription exists before its HostHello leaves,
// and its requests run at most max_running_requests at once, the others waiting in arrival order.
#include "harness.hpp"
#include "raw.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <mutex>
#include <set>

#include "mg_proto/handshake.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mgd/app/pairing.hpp"
#include "mgd/core/events.hpp"
#include "mgd/server/handler.hpp"

namespace mgd::testing {
namespace {

namespace asio = boost::asio;
namespace req = mg_proto::messages::requests;
using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

asio::awaitable<void> pause(std::chrono::milliseconds ms) {
    asio::steady_timer t(co_await asio::this_coro::executor, ms);
    co_await t.async_wait(asio::use_awaitable);
}

// A socket that says hello, and broadcasts an event at the moment the host sends its HostHello,
// as another task could; then waits for the first sealed frame and ends.
class HelloProbe final : public server::FrameSocket {
public:
    HelloProbe(asio::any_io_executor ex, app::App& app, std::string hello) : ex_(std::move(ex)), app_(app), hello_(std::move(hello)) {}

    asio::awaitable<std::optional<server::WireFrame>> receive() override {
        if (!hello_.empty()) co_return server::WireFrame{server::WireFrame::Text{std::exchange(hello_, {})}};
        for (int i = 0; i < 2000 && sealed_.empty(); ++i) co_await pause(std::chrono::milliseconds(5));
        co_return std::nullopt;
    }
    asio::awaitable<void> send(server::WireFrame frame) override {
        if (auto* t = std::get_if<server::WireFrame::Text>(&frame.value)) {
            host_hello = t->text;
            app_.emit(core::events::Event{"terminalRemoved", Value::object({{"terminalId", Value(7)}})});
        } else if (auto* b = std::get_if<server::WireFrame::Binary>(&frame.value)) {
            sealed_.push_back(b->bytes);
        }
        co_return;
    }
    void set_message_limit(std::size_t) override {}
    void drop() override {}
    asio::any_io_executor executor() override { return ex_; }

    std::string host_hello;
    std::vector<std::vector<std::uint8_t>> sealed() const { return sealed_; }

private:
    asio::any_io_executor ex_;
    app::App& app_;
    std::string hello_;
    std::vector<std::vector<std::uint8_t>> sealed_;
};

TEST(ConnectionOrder, AnEventBroadcastWhileTheHelloIsSentReachesTheClient) {
    TempDir dir;
    asio::thread_pool pool(2);
    core::RunArgs args;
    auto app = app::App::open_at(core::paths::Paths::at(dir.path()), args);
    auto key = KeyPair::generate();
    auto start = mg_proto::handshake::start_client(key, "probe", app::pairing::local_token(app->paths.root));
    auto strand = asio::make_strand(pool.get_executor());
    auto socket = std::make_shared<HelloProbe>(strand, *app, start.hello_text);
    auto ctx = std::make_shared<const server::Context>(
        server::Context{app, server::with_defaults({}), pool.get_executor(), server::HelloLimits{}});
    run(strand, server::handle(ctx, socket));

    auto channel = mg_proto::handshake::finish_client(key, start, socket->host_hello).channel;
    auto sealed = socket->sealed();
    ASSERT_FALSE(sealed.empty()) << "the event never reached the client";
    auto plain = channel.opener.open(sealed.front());
    auto message = mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
    EXPECT_EQ(message.find("event")->find("name")->as_string(), "terminalRemoved");
    pool.join();
}

// Requests held at a gate: no more than the bound run at once, the others start in the order
// they were sent as slots free up, and every one is answered.
TEST(ConnectionOrder, RequestsBeyondTheBoundWaitInOrderAndAreAllAnswered) {
    struct Gate {
        std::mutex mutex;
        std::vector<std::string> started;
        std::atomic<int> running{0}, most{0};
        std::atomic<bool> open{false};
    };
    auto gate = std::make_shared<Gate>();
    server::Hooks hooks;
    hooks.dispatch = [gate](server::AppPtr, server::ConnectionPtr, Request request) -> asio::awaitable<Value> {
        auto scope = request.params<K::LayoutGet>().scopeId;
        {
            std::lock_guard lock(gate->mutex);
            gate->started.push_back(scope);
        }
        int now = ++gate->running;
        for (int seen = gate->most; now > seen && !gate->most.compare_exchange_weak(seen, now);) {
        }
        for (int i = 0; i < 4000 && !gate->open; ++i) co_await pause(std::chrono::milliseconds(5));
        --gate->running;
        co_return Value(scope);
    };
    Daemon d({}, hooks);
    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.local_token());
    constexpr int n = 30;
    for (int i = 0; i < n; ++i)
        s.send_sealed(request_plain(i + 1, Request::make<K::LayoutGet>(req::LayoutGet{std::to_string(i)})));

    auto started = [&] {
        std::lock_guard lock(gate->mutex);
        return gate->started.size();
    };
    for (int i = 0; i < 2000 && started() < server::max_running_requests; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(started(), server::max_running_requests) << "more than the bound started";
    gate->open = true;

    std::set<std::uint64_t> answered;
    for (int i = 0; i < n; ++i) {
        auto plain = s.read_opened();
        auto m = mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
        ASSERT_EQ(m.find("type")->as_string(), "response") << mg_proto::json::to_text(m);
        answered.insert(m.find("id")->as_uint());
    }
    EXPECT_EQ(answered.size(), std::size_t(n));
    EXPECT_LE(gate->most.load(), int(server::max_running_requests));
    std::vector<std::string> expected;
    for (int i = 0; i < n; ++i) expected.push_back(std::to_string(i));
    std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->started, expected);
}

} // namespace
} // namespace mgd::testing
