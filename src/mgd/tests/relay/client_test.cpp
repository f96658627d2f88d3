// The relay handle in-process against the fake relay: requests matched by id, the relay's errors,
// the time limit, a control socket that ends under waiting requests, pushes and proofs.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_crypto/base64.hpp"
#include "mgd/app/app.hpp"
#include "mgd/relay_client/client.hpp"
#include "mgd/relay_client/run.hpp"
#include "mgd/tests/relay/fake_relay.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::relay_testing {
namespace {

namespace asio = boost::asio;
namespace json = mg_proto::json;
namespace rel = mg_proto::relay;

// Opens a real App on a temporary folder and runs its relay task against the fake relay. The task
// lives on a strand of a two-thread pool, while requests are made from the pool itself, so they
// may run beside it.
class RelayClient : public ::testing::Test {
protected:
    // Separate from the constructor so that a test can install a handler or hold back challenges
    // before the host dials.
    void start() {
        core::RunArgs args;
        args.relay_url = relay.url();
        app = app::App::open_at(core::paths::Paths{dir / "data"}, args);
        // The slot ties the task to `stop`, and the future becomes ready when the task has ended.
        running = asio::co_spawn(strand, relay_client::run(app, {}, pool.get_executor()),
                                 asio::bind_cancellation_slot(stop.slot(), asio::use_future));
    }
    // The task never ends by itself: cancelled, it ends at its next wait, and every socket and
    // queue it made goes with it before the pool does.
    ~RelayClient() override {
        // Not valid when a test ended before calling start(); there is no task to stop then.
        if (running.valid()) {
            // Emitted on the task's own strand because a cancellation signal must not fire while
            // the coroutine it belongs to is running on another thread.
            asio::post(strand, [this] { stop.emit(asio::cancellation_type::terminal); });
            running.wait_for(10s);
        }
        // Returns when the pool has no work left, which is why the endless task has to be
        // cancelled first.
        pool.join();
    }

    std::future<json::Value> ask(rel::RelayRequest r, std::chrono::milliseconds limit = relay_client::request_limit) {
        return asio::co_spawn(pool, relay_client::handle(*app)->request(std::move(r), limit), asio::use_future);
    }
    // Folds every outcome into one string, so a single comparison also shows an unexpected answer
    // or a request that hangs. The 20 s here are shorter than the 30 s request limit, so a request
    // that should have failed early is reported as "still waiting".
    static std::string failure(std::future<json::Value> f) {
        if (f.wait_for(20s) != std::future_status::ready) return "still waiting";
        try {
            auto v = f.get();
            return "answered " + json::to_text(v);
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    // Members are destroyed in reverse order, so the relay and the folder outlive the app and the
    // pool that use them. The strand is made from the pool and has to stay below it.
    FakeRelay relay;
    testing::TempDir dir;
    std::shared_ptr<app::App> app;
    asio::thread_pool pool{2};
    asio::strand<asio::thread_pool::executor_type> strand = asio::make_strand(pool.get_executor());
    asio::cancellation_signal stop;
    std::future<void> running;
};

TEST_F(RelayClient, RequestsAreAnsweredByIdWithResultsAndErrors) {
    // Runs on the relay's thread. A JSON value becomes a response and a std::string becomes an
    // error message.
    relay.on_request([](const std::string&, const json::Value& r) -> FakeRelay::Answer {
        const auto& method = r.find("method")->as_string();
        if (method == "friendSearch") return json::Value(json::Array{json::Value(r.find("params")->find("query")->as_string())});
        if (method == "friendAdd") return std::string("no account @") + r.find("params")->find("handle")->as_string();
        return json::Value(nullptr);
    });
    start();
    // Before the relay has accepted the host, a request fails instead of being queued for later.
    EXPECT_EQ(failure(ask(rel::AccountSignOut{})), "not connected to the relay");
    ASSERT_TRUE(relay.wait_registered(app->identity.host_id));

    // All three are sent before one is awaited, so the answers have to be matched by id.
    auto found = ask(rel::FriendSearch{"ann"});
    auto refused = ask(rel::FriendAdd{"bob"});
    auto out = ask(rel::AccountSignOut{});
    EXPECT_EQ(json::to_text(found.get()), R"(["ann"])");
    EXPECT_EQ(failure(std::move(refused)), "no account @bob");
    EXPECT_TRUE(out.get().is_null());

    auto seen = relay.requests();
    ASSERT_EQ(seen.size(), 3u);
    std::set<std::uint64_t> ids;
    for (auto& r : seen) ids.insert(r.find("id")->as_uint());
    EXPECT_EQ(ids.size(), 3u);
    // Three distinct ids spanning exactly 2 are consecutive, for example 5, 6 and 7.
    EXPECT_EQ(*ids.rbegin() - *ids.begin(), 2u);
    // Written as the relay expects it: no params for a request without fields. The three are in
    // flight together, so the relay may see them in any order.
    for (auto& r : seen) {
        // to_text keeps the quotes of a JSON string, hence the quoted name in the comparison.
        const bool sign_out = json::to_text(*r.find("method")) == R"("accountSignOut")";
        EXPECT_EQ(json::to_text(r).find("params") == std::string::npos, sign_out) << json::to_text(r);
    }
}

TEST_F(RelayClient, UnansweredRequestsTimeOutAndEndWithTheSession) {
    // No answer at all: the relay records the request and stays silent.
    relay.on_request([](const std::string&, const json::Value&) -> FakeRelay::Answer { return std::nullopt; });
    start();
    ASSERT_TRUE(relay.wait_registered(app->identity.host_id));
    EXPECT_EQ(failure(ask(rel::FriendSearch{"x"}, 300ms)), "the relay did not answer");

    auto waiting = ask(rel::FriendSearch{"y"});
    // Waits up to 2 s for the second request to arrive, the first being the one that timed out.
    // Dropping the host earlier could fail the request for not being connected, which is another
    // message.
    for (int i = 0; i < 200 && relay.requests().size() < 2; ++i) std::this_thread::sleep_for(10ms);
    relay.drop_host(app->identity.host_id);
    // At once, not after the 30 s limit.
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(failure(std::move(waiting)), "the relay connection closed");

    // Ids keep rising across sessions.
    ASSERT_TRUE(relay.wait_registered(app->identity.host_id, 2));
    // The new session needs a handler that answers, or the get() below would end in the time
    // limit.
    relay.on_request([](const std::string&, const json::Value&) -> FakeRelay::Answer { return json::Value(nullptr); });
    ask(rel::AccountSignOut{}).get();
    auto seen = relay.requests();
    ASSERT_EQ(seen.size(), 3u);
    // Index 1 is the request lost with the first session and index 2 the one made in the second.
    EXPECT_GT(seen[2].find("id")->as_uint(), seen[1].find("id")->as_uint());
}

TEST_F(RelayClient, PushesGoOutOnlyWhileRegisteredAndProofsMatchTheChallenge) {
    // Set before start() so that the host connects but cannot register, which is the state the
    // first push needs.
    relay.hold_challenges(true);
    start();
    mg_proto::domain::PushNotification n;
    n.title = "before";
    app->relay_link()->send(rel::PushMessage{n});
    relay.hold_challenges(false);
    ASSERT_TRUE(relay.wait_registered(app->identity.host_id));
    // The relay counts the proof before the host has taken its answer in.
    for (int i = 0; i < 2000 && !relay_client::handle(*app)->registered(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(relay_client::handle(*app)->registered());
    n.title = "after";
    app->relay_link()->send(rel::PushMessage{n});
    ASSERT_TRUE(relay.wait_pushes(1));
    // Leaves time for a wrongly queued "before" to arrive, since the wait above already ends at
    // the first push.
    std::this_thread::sleep_for(200ms);
    auto pushes = relay.pushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].find("notification")->find("title")->as_string(), "after");

    auto account = mg_crypto::KeyPair::generate();
    // The proof is bound to the account's key and to the nonce of the current session, so the
    // relay confirms it for this key and refuses it for a freshly generated one.
    auto proof = relay_client::handle(*app)->proof(account);
    EXPECT_TRUE(relay.proves(app->identity.host_id, mg_crypto::base64_encode(account.public_key()), proof));
    EXPECT_FALSE(relay.proves(app->identity.host_id, mg_crypto::base64_encode(mg_crypto::KeyPair::generate().public_key()), proof));
}

TEST_F(RelayClient, ABadChallengeEndsTheSessionAndTheHostRedials) {
    start();
    ASSERT_TRUE(relay.wait_registered(app->identity.host_id));
    // Proper base64 text, but of 31 bytes, so the key fails by its length and not by its encoding.
    std::string short_key = mg_crypto::base64_encode(mg_crypto::Bytes(31, 7));
    ASSERT_TRUE(relay.send_to_host(app->identity.host_id,
                                   R"({"type":"challenge","relayKey":")" + short_key + R"(","nonce":"AAAA"})"));
    // Registrations are counted over the relay's lifetime, so a second one proves a new dial. The
    // longer limit leaves room for the host's pause before it redials.
    ASSERT_TRUE(relay.wait_registered(app->identity.host_id, 2, 20s));
    // A message the host cannot read ends the session the same way.
    ASSERT_TRUE(relay.send_to_host(app->identity.host_id, R"({"type":"nonsense"})"));
    ASSERT_TRUE(relay.wait_registered(app->identity.host_id, 3, 20s));
}

} // namespace
} // namespace mgd::relay_testing
