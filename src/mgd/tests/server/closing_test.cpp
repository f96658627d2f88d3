// Connections that are known from their admission on, and connections that end on the host's
// initiative: at once, or once the replies they are owed have gone out.
#include "harness.hpp"

#include <boost/asio/use_awaitable.hpp>

#include <mutex>

#include "mg_client/channels.hpp"

namespace mgd::testing {
namespace {

using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using mg_proto::messages::RequestKind;

// What the admission hook saw, in order.
struct Admissions {
    std::mutex mutex;
    std::vector<server::ConnectionPtr> seen;

    void add(const server::ConnectionPtr& c) {
        std::lock_guard lock(mutex);
        seen.push_back(c);
    }
    std::vector<std::uint64_t> ids() {
        std::lock_guard lock(mutex);
        std::vector<std::uint64_t> out;
        for (auto& c : seen) out.push_back(c->id);
        return out;
    }
};

TEST(Closing, EveryAdmittedConnectionIsAnnouncedBeforeItsFirstRequest) {
    auto admissions = std::make_shared<Admissions>();
    auto hooks = test_hooks();
    hooks.connection_admitted = [admissions](app::App&, const server::ConnectionPtr& c) { admissions->add(c); };
    Daemon d(RunArgs{}, hooks);

    auto idle = d.connect(KeyPair::generate(), d.local_token());
    auto busy = d.connect(KeyPair::generate(), d.local_token());
    EXPECT_THROW(d.connect(KeyPair::generate()), mg_client::Rejected); // refused: never announced
    // The hook has run by the time the host reads a request; the idle client sent none.
    auto info = run(d.executor(), busy->request_value(Request::make<RequestKind::HostInfo>()));
    auto ids = admissions->ids();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1], info.find("connection")->as_uint());
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_FALSE(idle->is_closed());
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
        Daemon d(RunArgs{}, hooks);
        // The hello still completes: the connection was admitted, then ended.
        auto conn = d.connect(KeyPair::generate(), d.local_token());
        run(d.executor(), conn->closed());
        EXPECT_TRUE(conn->is_closed()) << c.name;
    }
}

// A dispatcher with a request that ends its own connection once answered ("projectsList"), and
// one that is still running when that happens ("foldersList", released by the closing one).
server::Hooks closing_hooks(std::shared_ptr<mg_client::channels::Doorbell> release) {
    auto hooks = test_hooks();
    hooks.dispatch = [release](server::AppPtr, server::ConnectionPtr conn,
                               Request request) -> boost::asio::awaitable<Value> {
        switch (request.kind()) {
        case RequestKind::FoldersList:
            co_await release->wait();
            co_return Value("slow one answered");
        case RequestKind::ProjectsList:
            conn->close_after_replies("closed by the host");
            release->ring();
            co_return Value("bye");
        default:
            co_return Value("served");
        }
    };
    return hooks;
}

TEST(Closing, RepliesOwedWhenTheCloseIsAskedStillArriveThenTheConnectionEnds) {
    boost::asio::thread_pool side{1};
    auto release = std::make_shared<mg_client::channels::Doorbell>(side.get_executor());
    Daemon d(RunArgs{}, closing_hooks(release));
    auto conn = d.connect(KeyPair::generate(), d.local_token());
    auto other = d.connect(KeyPair::generate(), d.local_token());

    // The host reads requests in order, so the slow one is running when the close is asked.
    // Named: the request must outlive the spawned call.
    const auto slow_request = Request::make<RequestKind::FoldersList>();
    auto slow = boost::asio::co_spawn(d.executor(), conn->request_value(slow_request), boost::asio::use_future);
    EXPECT_EQ(run(d.executor(), conn->request_value(Request::make<RequestKind::ProjectsList>())).as_string(), "bye");
    ASSERT_EQ(slow.wait_for(std::chrono::seconds(20)), std::future_status::ready);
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
