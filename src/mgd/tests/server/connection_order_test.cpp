// The order of a connection's work: its event subscription exists before its HostHello leaves,
// and its requests all run at once, none waiting for another.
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
#include "mg_proto/frames.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mg_proto/terminal.hpp"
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

// Suspends only the calling coroutine and leaves its thread free. The timer runs on the caller's
// own executor, so on a strand the wait also resumes there.
asio::awaitable<void> pause(std::chrono::milliseconds ms) {
    asio::steady_timer t(co_await asio::this_coro::executor, ms);
    co_await t.async_wait(asio::use_awaitable);
}

// A socket that says hello, and broadcasts an event at the moment the host sends its HostHello,
// as another task could; then waits for the first sealed frame and ends.
class HelloProbe final : public server::FrameSocket {
public:
    // The app is kept by reference and must outlive the probe; the hello text is handed out once,
    // by the first receive.
    HelloProbe(asio::any_io_executor ex, app::App& app, std::string hello) : ex_(std::move(ex)), app_(app), hello_(std::move(hello)) {}

    // The first call moves the hello out and leaves hello_ empty, which sends later calls to the
    // polling loop. That loop gives up after 2000 pauses of 5 ms, about 10 s, so a lost event ends
    // in a failed assertion rather than a hang. Returning nullopt straight away would end the
    // input before the event had a chance to go out.
    asio::awaitable<std::optional<server::WireFrame>> receive() override {
        if (!hello_.empty()) co_return server::WireFrame{server::WireFrame::Text{std::exchange(hello_, {})}};
        for (int i = 0; i < 2000 && sealed_.empty(); ++i) co_await pause(std::chrono::milliseconds(5));
        co_return std::nullopt;
    }
    // The text frame is the HostHello. The event is emitted before this send completes, so a
    // subscription made only after the send would miss it. Binary frames are the sealed ones, and
    // storing the first of them is what lets receive finish.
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

// Runs the connection handler directly on a probe instead of a daemon and a real socket, since the
// event has to fall exactly inside the sending of the HostHello.
TEST(ConnectionOrder, AnEventBroadcastWhileTheHelloIsSentReachesTheClient) {
    TempDir dir;
    asio::thread_pool pool(2);
    core::RunArgs args;
    auto app = app::App::open_at(core::paths::Paths::at(dir.path()), args);
    auto key = KeyPair::generate();
    auto start = mg_proto::handshake::start_client(key, "probe", app::pairing::local_token(app->paths.root));
    // sealed_ has no lock although the pool has two threads; the handler is started on this
    // strand, and the probe reports the same strand as its executor.
    auto strand = asio::make_strand(pool.get_executor());
    auto socket = std::make_shared<HelloProbe>(strand, *app, start.hello_text);
    auto ctx = std::make_shared<const server::Context>(
        server::Context{app, server::with_defaults({}), pool.get_executor(), server::HelloLimits{}});
    // Returns only when the handler has finished, so the probe's records can be read from this
    // thread afterwards.
    run(strand, server::handle(ctx, socket));

    // The client half of the handshake is completed after the fact from the recorded hello, which
    // yields the opener for the recorded frames. They have to be opened from the first one on.
    auto channel = mg_proto::handshake::finish_client(key, start, socket->host_hello).channel;
    auto sealed = socket->sealed();
    ASSERT_FALSE(sealed.empty()) << "the event never reached the client";
    auto plain = channel.opener.open(sealed.front());
    // The first byte of an opened frame is its kind; the JSON starts after it.
    auto message = mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
    EXPECT_EQ(message.find("event")->find("name")->as_string(), "terminalRemoved");
    pool.join();
}

// Requests held at a gate all run at once, up to the bound; one past it is not refused but waits
// for a slot, while the connection is still read (its terminal input is served), and is answered
// once a slot is free.
TEST(ConnectionOrder, RequestsRunAtOnceAndOnePastTheBoundWaitsForASlot) {
    // Shared between the host's threads, which run the hooks, and the test thread, which polls the
    // counters and opens the gate; hence the atomics.
    struct Gate {
        std::atomic<int> running{0};
        std::atomic<int> free_served{0};
        std::atomic<int> typed{0};
        std::atomic<bool> open{false};
    };
    auto gate = std::make_shared<Gate>();
    server::Hooks hooks;
    hooks.dispatch = [gate](server::AppPtr, server::ConnectionPtr, Request request) -> asio::awaitable<Value> {
        // The scope id tells the requests apart: "free" returns at once without touching the gate,
        // any other value is held and counted as running.
        auto scope = request.params<K::LayoutGet>().scopeId;
        if (scope == "free") {
            ++gate->free_served;
            co_return Value(scope);
        }
        ++gate->running;
        // Holds for at most 1500 pauses of 20 ms, about 30 s, so a test that fails before opening
        // the gate does not leave these requests waiting forever.
        for (int i = 0; i < 1500 && !gate->open; ++i) co_await pause(std::chrono::milliseconds(20));
        --gate->running;
        co_return Value(scope);
    };
    hooks.terminal_input = [gate](app::App&, std::uint32_t, std::uint64_t,
                                  std::span<const std::uint8_t>) -> std::optional<std::string> {
        ++gate->typed;
        return std::nullopt;
    };
    Daemon d({}, hooks);
    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.local_token());
    const int bound = static_cast<int>(server::max_running_requests);
    // Ids run from 1 to bound with scopes "0" to bound - 1, so none of them is the "free" one.
    for (int i = 0; i < bound; ++i)
        s.send_sealed(request_plain(i + 1, Request::make<K::LayoutGet>(req::LayoutGet{std::to_string(i)})));
    // No held request can finish while the gate is shut, so running reaches the bound only if all
    // of them run side by side.
    for (int i = 0; i < 4000 && gate->running < bound; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(gate->running.load(), bound) << "requests waited behind held ones";

    // Being "free", this request would be counted the moment it ran; a count that stays at 0 shows
    // it is still waiting for a slot.
    const std::uint64_t over = bound + 1;
    s.send_sealed(request_plain(over, Request::make<K::LayoutGet>(req::LayoutGet{"free"})));
    // A terminal frame is the kind byte followed by the encoded body, sealed like any other
    // message.
    std::vector<std::uint8_t> input{static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal)};
    const std::uint8_t key = 'x';
    auto body = mg_proto::terminal::encode(mg_proto::TerminalOp::Input, 1, {&key, 1});
    input.insert(input.end(), body.begin(), body.end());
    s.send_sealed(input);
    // The input was sent after the extra request, so once it has been served the host has read
    // past that request. Checking free_served before this point would prove nothing, as the
    // request might not have been read yet.
    for (int i = 0; i < 2000 && gate->typed == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(gate->typed.load(), 1) << "the connection was not read past the waiting request";
    EXPECT_EQ(gate->free_served.load(), 0) << "a request past the bound ran";
    EXPECT_EQ(gate->running.load(), bound) << "the held requests were not left running";

    // The held requests notice this at their next pause, and the first to finish frees the slot
    // the extra one needs.
    gate->open = true;
    std::set<std::uint64_t> answered;
    // Replies may come in any order, so the ids are collected in a set; an id answered twice would
    // leave the set smaller than bound + 1.
    for (int i = 0; i < bound + 1; ++i) {
        auto plain = s.read_opened();
        auto m = mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
        ASSERT_EQ(m.find("type")->as_string(), "response") << mg_proto::json::to_text(m);
        answered.insert(m.find("id")->as_uint());
    }
    EXPECT_EQ(answered.size(), std::size_t(bound + 1));
    EXPECT_TRUE(answered.count(over));
    EXPECT_EQ(gate->free_served.load(), 1);
}

} // namespace
} // namespace mgd::testing
