// Connections that are known from their admission on, and connections that end on the host's
// initiative: at once, or once the replies they are owed have gone out.
#include "harness.hpp"

#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "mg_client/channels.hpp"

namespace mgd::testing {
namespace {

using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using mg_proto::messages::RequestKind;

// What the admission hook saw.
struct Admissions {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint64_t> seen;

    void add(const server::ConnectionPtr& c) {
        std::lock_guard lock(mutex);
        seen.push_back(c->id);
        changed.notify_all();
    }
    bool has(std::uint64_t id) {
        std::lock_guard lock(mutex);
        return std::find(seen.begin(), seen.end(), id) != seen.end();
    }
    // The ids once there are `n` of them; fewer when the deadline passes first.
    std::vector<std::uint64_t> wait_for(std::size_t n) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() >= n; });
        return seen;
    }
};

// The host sends the HostHello before it builds the connection and announces it, so a client
// that has its hello may not have been announced yet; only its first request is ordered after
// the announcement. hostInfo answers whether the hook had seen the connection by then.
TEST(Closing, EveryAdmittedConnectionIsAnnouncedBeforeItsFirstRequest) {
    auto admissions = std::make_shared<Admissions>();
    auto hooks = test_hooks();
    hooks.connection_admitted = [admissions](app::App&, const server::ConnectionPtr& c) { admissions->add(c); };
    hooks.dispatch = [admissions](server::AppPtr, server::ConnectionPtr conn,
                                  Request) -> boost::asio::awaitable<Value> {
        co_return Value::object({{"connection", conn->id}, {"announced", admissions->has(conn->id)}});
    };
    Daemon d(core::RunArgs{}, hooks);

    auto idle = d.connect(KeyPair::generate(), d.local_token());
    auto busy = d.connect(KeyPair::generate(), d.local_token());
    EXPECT_THROW(d.connect(KeyPair::generate()), mg_client::Rejected); // refused: never announced
    auto info = run(d.executor(), busy->request_value(Request::make<RequestKind::HostInfo>()));
    EXPECT_TRUE(info.find("announced")->as_bool());
    // The idle client, which asked nothing, is announced all the same.
    auto ids = admissions->wait_for(2);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_FALSE(idle->is_closed());

    auto idle_info = run(d.executor(), idle->request_value(Request::make<RequestKind::HostInfo>()));
    EXPECT_TRUE(idle_info.find("announced")->as_bool());
    std::sort(ids.begin(), ids.end());
    std::vector<std::uint64_t> asked{info.find("connection")->as_uint(), idle_info.find("connection")->as_uint()};
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(ids, asked);
    EXPECT_EQ(admissions->wait_for(0).size(), 2u) << "the refused hello was announced";
}

TEST(Closing, AnIdleConnectionCanBeEndedFromTheAdmissionHook) {
    struct Case {
        const char* name;
        void (*end)(server::ClientConnection&);
    };
    const Case cases[] = {
        {"close", [](server::ClientConnection& c) { c.close("go away"); }},
        {"close after replies, none owed", [](server::ClientConnection& c) { c.close_after_replies("go away"); }},
    };
    for (const auto& c : cases) {
        auto hooks = test_hooks();
        auto end = c.end;
        hooks.connection_admitted = [end](app::App&, const server::ConnectionPtr& conn) { end(*conn); };
        Daemon d(core::RunArgs{}, hooks);
        // The hello still completes: the connection was admitted, then ended.
        auto conn = d.connect(KeyPair::generate(), d.local_token());
        run(d.executor(), conn->closed());
        EXPECT_TRUE(conn->is_closed()) << c.name;
    }
}

// A dispatcher with a request that ends its own connection once answered ("projectsList"), and
// one that is still running when that happens ("foldersList": it rings `started`, then waits
// until the closing one rings `release`).
struct Bells {
    std::shared_ptr<mg_client::channels::Doorbell> started, release;
};

server::Hooks closing_hooks(Bells bells) {
    auto hooks = test_hooks();
    hooks.dispatch = [bells](server::AppPtr, server::ConnectionPtr conn,
                             Request request) -> boost::asio::awaitable<Value> {
        switch (request.kind()) {
        case RequestKind::FoldersList:
            bells.started->ring();
            co_await bells.release->wait();
            co_return Value("slow one answered");
        case RequestKind::ProjectsList:
            conn->close_after_replies("closed by the host");
            bells.release->ring();
            co_return Value("bye");
        default:
            co_return Value("served");
        }
    };
    return hooks;
}

TEST(Closing, RepliesOwedWhenTheCloseIsAskedStillArriveThenTheConnectionEnds) {
    boost::asio::thread_pool side{1};
    Bells bells{std::make_shared<mg_client::channels::Doorbell>(side.get_executor()),
                std::make_shared<mg_client::channels::Doorbell>(side.get_executor())};
    Daemon d(core::RunArgs{}, closing_hooks(bells));
    auto conn = d.connect(KeyPair::generate(), d.local_token());
    auto other = d.connect(KeyPair::generate(), d.local_token());

    // The slow request is running on the host before the close is asked. Named: the request must
    // outlive the spawned call.
    const auto slow_request = Request::make<RequestKind::FoldersList>();
    auto slow = boost::asio::co_spawn(d.executor(), conn->request_value(slow_request), boost::asio::use_future);
    ASSERT_TRUE(run(side.get_executor(), bells.started->wait()));
    EXPECT_EQ(run(d.executor(), conn->request_value(Request::make<RequestKind::ProjectsList>())).as_string(), "bye");
    ASSERT_EQ(slow.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(slow.get().as_string(), "slow one answered");

    // Nothing asked after the close is served.
    EXPECT_THROW(run(d.executor(), conn->request_value(Request::make<RequestKind::HostInfo>())),
                 mg_client::ConnectionClosed);
    run(d.executor(), conn->closed());
    EXPECT_TRUE(conn->is_closed());

    // Other connections go on.
    EXPECT_EQ(run(d.executor(), other->request_value(Request::make<RequestKind::HostInfo>())).as_string(), "served");
    EXPECT_FALSE(other->is_closed());
}

} // namespace
} // namespace mgd::testing
